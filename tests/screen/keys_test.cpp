/*
 * Feeds terminal key bytes to the field editor and the key readers, then checks the text, the
 * ending key, the cursor and the colours. Edit paints a field, queues the bytes, runs EditField
 * and returns the outcome; the two table tests go through it, while the later tests also push
 * entries straight into the BIOS ring. The painting must come first, because the editor takes its
 * starting text from the screen and not from its text argument.
 */
#include <string>
#include "platform/keyring.h"
#include "screen/furniture.h"
#include "screen/keys.h"
#include "screen_fixture.h"

namespace {

// What a terminal sends for the editing keys.
#define HOME "\x1bOH"
// A second byte form of Home; the table uses both, so each has to be decoded.
#define HOME_CSI "\x1b[H"
#define END "\x1b[F"
#define INS "\x1b[2~"
#define DEL "\x1b[3~"
// Being a literal of its own, it can stand before a letter such as "b" without the letter joining
// the hex escape.
#define BS "\x7f"
#define LEFT "\x1b[D"
#define RIGHT "\x1b[C"
#define ENTER "\r"

const uint8_t FieldRow = 10, FieldColumn = 20;

struct Edited {
    std::string text;
    uint8_t key;
    int position;   // the cursor's place in the field when editing ended
};

// Shows the field as the pages do, then edits it with the given key bytes.
Edited Edit(const std::string& shown, uint8_t width, const std::string& keys,
            uint8_t finalColour = ColourHighlight) {
    // PadTo fills the field to its full width, so blanks and not leftover cells follow the shown
    // text.
    PutText(PadTo(T(shown), width), FieldRow, FieldColumn, ColourHighlight);
    HostSetKeys(keys.data(), keys.size());
    // Deliberately different from what is on the screen: an editor that started from this argument
    // would fail the cases.
    Text text = TextOf("not looked at");
    uint8_t key = 0;
    EditField(text, width, FieldRow, FieldColumn, finalColour, key);
    uint8_t row, column;
    bool visible;
    HostCursor(row, column, visible);
    EXPECT_EQ(row, FieldRow);
    EXPECT_FALSE(visible);
    // The returned text must match the cells at full width, trailing blanks included.
    EXPECT_EQ(S(text), Chars(FieldRow, FieldColumn, width));
    return {S(text), key, column - FieldColumn};
}

TEST_F(ScreenTest, FieldEditorKeyRules) {
    struct Case {
        const char* what;
        const char* shown;
        uint8_t width;
        std::string keys;
        const char* want;
        // Counted from 0. It equals the width after the last cell is overwritten, as in the first
        // case, whereas End on a full field stops on the last cell, 9 of 10.
        int position;
    } cases[] = {
        {"typing fills the field, one more is refused", "", 10, "abcdefghijk" ENTER, "abcdefghij", 10},
        {"backspace after a full field", "", 10, "abcdefghij" BS ENTER, "abcdefghi ", 9},
        {"backspace on a blank last cell", "abcdefghi", 10, END BS ENTER, "abcdefgh  ", 8},
        {"backspace leaves the rest in place", "abcdef", 10, RIGHT RIGHT RIGHT BS ENTER, "ab def    ", 2},
        {"backspace at the start", "abc", 10, BS ENTER, "abc       ", 0},
        {"insert at the last cell stays there", "abcdefghi", 10, END INS "x" BS "y" ENTER, "abcdefghiy", 9},
        {"insert refused by a letter in the last cell", "abcdefghij", 10, INS "z" ENTER, "abcdefghij", 0},
        {"insert loses the last underscore", "abcdefghi_", 10, INS "Z" ENTER, "Zabcdefghi", 1},
        {"right ends insert", "abcd", 10, RIGHT INS "X" RIGHT "Y" ENTER, "aXbYd     ", 4},
        {"left ends insert", "abcd", 10, END INS LEFT "Z" ENTER, "abcZ      ", 4},
        {"home then overwrite", "hello", 10, END HOME "HE" ENTER, "HEllo     ", 2},
        {"home keeps insert", "hello", 10, INS END HOME_CSI "X" ENTER, "Xhello    ", 1},
        {"end after a text and blanks", "abcdefghij", 15, END ENTER, "abcdefghij     ", 10},
        {"end on a full field", "abcdefghij", 10, END ENTER, "abcdefghij", 9},
        {"end skips blanks and underscores", "ab_ c__ _", 10, END ENTER, "ab_ c__ _ ", 5},
        {"del on the last cell", "abcdefghij", 10, END DEL ENTER, "abcdefghi ", 9},
        {"del in the middle", "abcdef", 10, RIGHT RIGHT DEL ENTER, "abdef     ", 2},
        {"del ends insert", "abc", 10, INS DEL "X" ENTER, "Xc        ", 1},
        {"right stops on the last cell", "", 10,
         RIGHT RIGHT RIGHT RIGHT RIGHT RIGHT RIGHT RIGHT RIGHT RIGHT RIGHT RIGHT "x" ENTER, "         x", 10},
        {"left stops on the first cell", "ab", 10, RIGHT LEFT LEFT "Z" ENTER, "Zb        ", 1},
        {"keys without a rule", "ab", 10, "\t\x01" "c" ENTER, "cb        ", 1},
        {"underscores come back", "abcdefghij_____", 15, ENTER, "abcdefghij_____", 0},
        {"a one-cell field", "", 1, "pq" BS "r" ENTER, "r", 1},
    };
    for (const Case& c : cases) {
        // Edit has expectations of its own, so the trace names the case for failures in there too.
        SCOPED_TRACE(c.what);
        Edited e = Edit(c.shown, c.width, c.keys);
        // For "right ends insert", X goes in at 1 and gives "aXbcd" with the cursor at 2; Right
        // moves to 3 and ends insert, so Y replaces the c: "aXbYd", cursor 4.
        EXPECT_EQ(e.text, c.want);
        EXPECT_EQ(e.text.size(), c.width);
        EXPECT_EQ(e.key, KeyEnter);
        EXPECT_EQ(e.position, c.position);
    }
}

TEST_F(ScreenTest, KeysThatEndEditing) {
    struct Case {
        const char* bytes;
        // Function keys are 128 plus the scan code: F10 is 128 + 68 = 196, and the 191 below is
        // 128 + 63.
        uint8_t key;
    } cases[] = {
        {"\r", KeyEnter},     {"\x0e", KeyCtrlN},     {"\x19", KeyCtrlY},   {"\x1b", KeyEsc},
        {"\x1bOP", KeyF1},    {"\x1b[15~", 191},      {"\x1b[21~", KeyF10}, {"\x1b[A", KeyUp},
        {"\x1b[B", KeyDown},  {"\x1b[5~", KeyPgUp},   {"\x1b[6~", KeyPgDn},
        {"\xe2\x94\x80", KeyF10},   // the character 196 typed as such acts as F10
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.key));
        // The x typed first shows that the edit is kept whichever key ends it, Esc included. A
        // lone escape byte with nothing after it must count as Esc, not as an unfinished sequence.
        Edited e = Edit("C:\\VT", 12, std::string("x") + c.bytes, 0x1E);
        EXPECT_EQ(e.key, c.key);
        EXPECT_EQ(e.text, "x:\\VT       ");
        EXPECT_TRUE(AllAttr(FieldRow, FieldColumn, 12, 0x1E));   // repainted in finalColour
        // The cell just past the field must not take the final colour.
        EXPECT_NE(Attr(FieldRow, FieldColumn + 12), 0x1E);
    }
}

TEST_F(ScreenTest, TypeaheadIsDiscarded) {
    // Keys typed during a long operation wait in the BIOS ring.
    for (char c : std::string("ab\r")) RingPush(static_cast<uint8_t>(c), 0);
    RingPush(0, 68);   // F10
    RingPush('c', 0);
    DiscardTypeahead();
    EXPECT_TRUE(RingEmpty());

    // The key that ends the wait is eaten too; the next one is the page's.
    const char keys[] = "\x1b[21~" "n";
    // The size leaves out the literal's closing zero byte, which would otherwise be queued as
    // input.
    HostSetKeys(keys, sizeof keys - 1);
    WaitForAnyKey();
    // The ring is empty although 'n' is still to come: it waits among the host's key bytes until
    // ReadKey asks for it.
    EXPECT_TRUE(RingEmpty());
    EXPECT_EQ(ReadKey(), 'n');
}

TEST_F(ScreenTest, ReadKeyGivesExtendedKeysAbove128) {
    const char keys[] = "A\x1b[21~\x1b[3~";
    HostSetKeys(keys, sizeof keys - 1);
    EXPECT_EQ(ReadKey(), 'A');
    EXPECT_EQ(ReadKey(), KeyF10);
    EXPECT_EQ(ReadKey(), KeyDel);

    // A scan code of 128 or more has no KeyCode of its own: 0, which the
    // editor ignores (128 + 200 kept in a byte would type an 'H').
    RingPush(0, 200);
    EXPECT_EQ(ReadKey(), 0);
    PutText(PadTo(T("ab"), 10), FieldRow, FieldColumn, ColourHighlight);
    HostSetKeys("c\r", 2);
    RingPush(0, 200);
    Text text;
    uint8_t key = 0;
    EditField(text, 10, FieldRow, FieldColumn, ColourHighlight, key);
    // The zero key neither types anything nor ends the edit; c overwrites the a, and Enter still
    // finishes.
    EXPECT_EQ(S(text), "cb        ");
    EXPECT_EQ(key, KeyEnter);
}

}  // namespace
