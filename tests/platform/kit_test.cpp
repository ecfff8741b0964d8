/*
 * Drives the Kit screen and keyboard calls against the host's simulated machine and checks the
 * result in raw screen memory, the cursor position and the key ring. Each fixture test starts from
 * a reset host and a fresh KitStart. Most then fill the screen or set a window, write through the
 * console or directly, and read cells back through the helpers. Kit coordinates count from 1,
 * while the helpers and the host cursor count from 0, so expected positions are one less than
 * those passed in.
 */
#include <gtest/gtest.h>
#include <string>
#include "platform/host/host.h"
#include "platform/keyring.h"
#include "platform/kit.h"

namespace {

uint16_t Segment() { return KitMonoDisplay() ? 0xB000 : 0xB800; }

// A cell is two bytes, character first and attribute second: row 2, column 4 is cell 164, with its
// character at offset 328 and its attribute at 329.
std::string Chars(int row, int column, int n) {
    const uint8_t* s = HostScreen(Segment());
    std::string r;
    for (int i = 0; i < n; ++i) r += static_cast<char>(s[(row * 80 + column + i) * 2]);
    return r;
}

uint8_t Attr(int row, int column) { return HostScreen(Segment())[(row * 80 + column) * 2 + 1]; }

std::string Row(int row) { return Chars(row, 0, 80); }

void Cursor(uint8_t& row, uint8_t& column) {
    bool visible;
    HostCursor(row, column, visible);
}

// The length is passed explicitly and cast to 16 bits, so a string must stay below 65536 bytes.
Text T(const std::string& s) {
    return TextOfBytes(reinterpret_cast<const uint8_t*>(s.data()), static_cast<uint16_t>(s.size()));
}

// Row r (0-based) filled with the letter 'A' + r in attribute 0x4F.
void Letters() {
    // Row 0 holds 'A' and row 24 holds 'Y', so a row's letter tells where it came from after a
    // scroll, and 0x4F marks cells that nothing has touched since.
    for (int r = 0; r < 25; ++r)
        KitWrite(T(std::string(80, static_cast<char>('A' + r))), static_cast<uint8_t>(r + 1), 1, 0x4F);
}

// The reset must come before KitStart, which would otherwise start on the state the previous test
// left.
struct Kit : ::testing::Test {
    void SetUp() override {
        HostReset();
        KitStart();
    }
};

TEST_F(Kit, FourDeletedLinesPullTheBottomUp) {
    Letters();
    KitTextAttr = 0x0F;
    KitGotoXYAbs(1, 19);
    // The cursor is on row 18, so 'S' to 'V' go one at a time and 'W', 'X' and 'Y' end on rows 18
    // to 20. Moved rows keep their own attribute; the four blank rows take KitTextAttr.
    for (int i = 0; i < 4; ++i) KitDeleteLine();
    for (int r = 0; r < 18; ++r) EXPECT_EQ(Row(r), std::string(80, 'A' + r)) << r;
    EXPECT_EQ(Row(18), std::string(80, 'W'));
    EXPECT_EQ(Row(19), std::string(80, 'X'));
    EXPECT_EQ(Row(20), std::string(80, 'Y'));
    EXPECT_EQ(Attr(20, 40), 0x4F);
    for (int r = 21; r < 25; ++r) {
        EXPECT_EQ(Row(r), std::string(80, ' ')) << r;
        EXPECT_EQ(Attr(r, 0), 0x0F);
        EXPECT_EQ(Attr(r, 79), 0x0F);
    }
    uint8_t row, column;
    Cursor(row, column);
    EXPECT_EQ(row, 18);
    EXPECT_EQ(column, 0);
}

TEST_F(Kit, DeleteLineStaysInsideTheWindow) {
    Letters();
    KitSetWindow(11, 5, 20, 8);   // columns 10-19, rows 4-7 counted from 0
    // Relative to the window: column 10 + 2 = 12 and row 4 + 1 = 5, which is where the cursor must
    // still be after the deletion.
    KitGotoXY(3, 2);
    EXPECT_EQ(KitWhereX(), 3);
    EXPECT_EQ(KitWhereY(), 2);
    KitDeleteLine();
    EXPECT_EQ(Row(4), std::string(80, 'E'));
    EXPECT_EQ(Row(5), std::string(10, 'F') + std::string(10, 'G') + std::string(60, 'F'));
    EXPECT_EQ(Row(6), std::string(10, 'G') + std::string(10, 'H') + std::string(60, 'G'));
    EXPECT_EQ(Row(7), std::string(10, 'H') + std::string(10, ' ') + std::string(60, 'H'));
    EXPECT_EQ(Row(8), std::string(80, 'I'));
    EXPECT_EQ(Attr(7, 10), KitTextAttr);
    uint8_t row, column;
    Cursor(row, column);
    EXPECT_EQ(row, 5);
    EXPECT_EQ(column, 12);
}

TEST_F(Kit, ConsoleControlCharacters) {
    // Backspace moves without erasing, so 'X' replaces 'b'; the carriage return then lets 'Y'
    // replace 'a'. The cursor is left in column 1, where "next" begins.
    KitOutZ("ab\bX\rY\a");   // the bell takes no cell
    EXPECT_EQ(Chars(0, 0, 3), "YX ");
    KitOutLnZ("next");
    EXPECT_EQ(Chars(0, 0, 6), "Ynext ");
    KitOutZ("ab\ncd");   // a line feed alone keeps the column
    EXPECT_EQ(Chars(1, 0, 4), "ab  ");
    EXPECT_EQ(Chars(2, 0, 4), "  cd");
    KitOutZ("\r\b\bz");   // no backing up past the left edge
    EXPECT_EQ(Chars(2, 0, 4), "z cd");
    uint8_t row, column;
    Cursor(row, column);
    EXPECT_EQ(row, 2);
    EXPECT_EQ(column, 1);
}

TEST_F(Kit, ConsoleWrapsAndScrollsTheScreen) {
    Letters();
    KitTextAttr = 0x1E;
    KitGotoXYAbs(79, 24);
    // 'x' and 'y' fill the last two cells of row 23 and 'z' wraps to row 24, with no scroll yet.
    KitOutZ("xyz");
    EXPECT_EQ(Chars(23, 78, 2), "xy");
    EXPECT_EQ(Chars(24, 0, 2), "zY");
    EXPECT_EQ(Attr(24, 0), 0x1E);

    KitGotoXYAbs(80, 25);
    KitOutChar('q');   // the last cell: the screen moves up at once
    EXPECT_EQ(Row(0), std::string(80, 'B'));
    // The scroll moved everything up one row: "xy" from row 23 to 22, and 'z' and 'q' from row 24
    // to 23.
    EXPECT_EQ(Chars(22, 77, 3), "Xxy");
    EXPECT_EQ(Chars(23, 0, 1), "z");
    EXPECT_EQ(Chars(23, 79, 1), "q");
    EXPECT_EQ(Row(24), std::string(80, ' '));
    EXPECT_EQ(Attr(24, 5), 0x1E);
    uint8_t row, column;
    Cursor(row, column);
    EXPECT_EQ(row, 24);
    EXPECT_EQ(column, 0);

    // Ending a line on the bottom row scrolls too, so the text is found one row higher.
    KitOutLnZ("last");
    EXPECT_EQ(Chars(23, 0, 5), "last ");
    EXPECT_EQ(Row(24), std::string(80, ' '));
    Cursor(row, column);
    EXPECT_EQ(row, 24);
    EXPECT_EQ(column, 0);
}

TEST_F(Kit, ConsoleScrollsOnlyItsWindow) {
    Letters();
    KitSetWindow(5, 5, 14, 7);   // ten columns, three rows
    KitTextAttr = 0x1E;
    KitClearWindow();
    uint8_t row, column;
    Cursor(row, column);
    EXPECT_EQ(row, 4);
    EXPECT_EQ(column, 4);
    // 35 characters in rows of ten: filling the third row scrolls the window at once, so the
    // digits are lost and the last five start a new bottom row. The cursor then stands in window
    // column 6.
    KitOutZ("0123456789ABCDEFGHIJabcdefghijKLMNO");
    EXPECT_EQ(Row(3), std::string(80, 'D'));
    EXPECT_EQ(Row(4), "EEEEABCDEFGHIJ" + std::string(66, 'E'));
    EXPECT_EQ(Row(5), "FFFFabcdefghij" + std::string(66, 'F'));
    EXPECT_EQ(Row(6), "GGGGKLMNO     " + std::string(66, 'G'));
    EXPECT_EQ(Row(7), std::string(80, 'H'));
    EXPECT_EQ(Attr(6, 13), 0x1E);
    EXPECT_EQ(Attr(6, 14), 0x4F);
    EXPECT_EQ(KitWhereX(), 6);
    EXPECT_EQ(KitWhereY(), 3);
    KitGotoXY(11, 1);   // outside the window: ignored
    EXPECT_EQ(KitWhereX(), 6);
    EXPECT_EQ(KitWhereY(), 3);
}

TEST_F(Kit, WelcomeFillCoversTwentyFourRowsAndTwentySixCells) {
    KitTextAttr = 0x10;
    // 139 copies of 14 characters make 1946 cells, 54 short of the 2000 on the screen, so nothing
    // scrolls and the first copy stays at the top.
    for (int i = 0; i < 139; ++i) {
        KitSetForeground(static_cast<uint8_t>(1 + i % 15));
        KitOutZ("*INSTALLATION*");
    }
    std::string all;
    for (int r = 0; r < 25; ++r) all += Row(r);
    std::string fill;
    for (int i = 0; i < 139; ++i) fill += "*INSTALLATION*";
    EXPECT_EQ(all.substr(0, fill.size()), fill);
    EXPECT_EQ(all.substr(fill.size()), std::string(54, ' '));
    EXPECT_EQ(fill.size(), 24u * 80 + 26);
    // KitSetForeground replaces the low four bits and keeps the background: copies 0, 14 and 138
    // get 0x11, 0x1F and 0x14.
    for (int i : {0, 14, 138}) {
        int cell = i * 14;
        EXPECT_EQ(Attr(cell / 80, cell % 80), 0x10 | (1 + i % 15)) << i;
    }
    uint8_t row, column;
    Cursor(row, column);
    EXPECT_EQ(row, 24);
    EXPECT_EQ(column, 26);
}

TEST_F(Kit, DirectWritesLeaveTheCursor) {
    KitGotoXYAbs(7, 9);
    const uint8_t attrs[2] = {3, 14};
    // Byte 1 takes no cell but switches between the two attributes, starting from attrs[0]; the
    // leading one therefore puts "AB" in attrs[1]. The literal is split because A to D would be
    // read as more digits of the hex escape.
    KitWriteToggled(T("\x01" "AB\x01" "cd\x01"), 3, 5, attrs);
    EXPECT_EQ(Chars(2, 4, 5), "ABcd ");
    EXPECT_EQ(Attr(2, 4), 14);
    EXPECT_EQ(Attr(2, 5), 14);
    EXPECT_EQ(Attr(2, 6), 3);
    EXPECT_EQ(Attr(2, 7), 3);
    KitWrite(T("xyz"), 25, 79, 0x70);   // nothing beyond the last cell
    EXPECT_EQ(Chars(24, 78, 2), "xy");
    EXPECT_EQ(Attr(24, 79), 0x70);
    uint8_t row, column;
    Cursor(row, column);
    EXPECT_EQ(row, 8);
    EXPECT_EQ(column, 6);
}

TEST_F(Kit, FrameBoxLeavesTheInsideAlone) {
    Letters();
    KitFrameBox(6, 4, 74, 20, 0x70);   // rows 3-19, columns 5-73 counted from 0
    EXPECT_EQ(Row(2), std::string(80, 'C'));
    EXPECT_EQ(Row(3), std::string(5, 'D') + "\xd5" + std::string(67, '\xcd') + "\xb8" + std::string(6, 'D'));
    for (int r = 4; r <= 18; ++r) {
        std::string l(1, static_cast<char>('A' + r));
        EXPECT_EQ(Row(r), std::string(5, l[0]) + "\xb3" + std::string(67, l[0]) + "\xb3" + std::string(6, l[0]))
            << r;
        EXPECT_EQ(Attr(r, 5), 0x70);
        EXPECT_EQ(Attr(r, 6), 0x4F);
    }
    EXPECT_EQ(Row(19), std::string(5, 'T') + "\xd4" + std::string(67, '\xcd') + "\xbe" + std::string(6, 'T'));
    EXPECT_EQ(Row(20), std::string(80, 'U'));
    EXPECT_EQ(Attr(19, 73), 0x70);
}

TEST(KitDisplay, MonochromeMapping) {
    // With a black background the text becomes 7, or 15 if bright, so even 0x00 turns visible. Any
    // other background becomes 0x70 and loses the bright bit. The blink bit survives: 0x8E gives
    // 0x8F.
    struct Case {
        uint8_t attr, mono;
    } cases[] = {
        {0x07, 0x07}, {0x0F, 0x0F}, {0x0E, 0x0F}, {0x09, 0x0F}, {0x01, 0x07}, {0x00, 0x07},
        {0x70, 0x70}, {0x71, 0x70}, {0x1E, 0x70}, {0x7F, 0x70}, {0x8E, 0x8F}, {0x87, 0x87},
        {0xF0, 0xF0}, {0x03, 0x07},
    };
    HostReset();
    // Set between the reset and KitStart, so that KitStart finds a monochrome machine.
    HostSetEquipment(0x30);
    KitStart();
    EXPECT_TRUE(KitMonoDisplay());
    for (const Case& c : cases) EXPECT_EQ(KitMapAttr(c.attr), c.mono) << std::hex << int(c.attr);
    KitWrite(T("m"), 1, 1, 7);
    EXPECT_EQ(HostScreen(0xB000)[0], 'm');
    EXPECT_NE(HostScreen(0xB800)[0], 'm');

    HostReset();
    KitStart();
    EXPECT_FALSE(KitMonoDisplay());
    for (const Case& c : cases) EXPECT_EQ(KitMapAttr(c.attr), c.attr) << std::hex << int(c.attr);
    KitWrite(T("c"), 1, 1, 7);
    EXPECT_EQ(HostScreen(0xB800)[0], 'c');
}

// Empties the ring as it reads, so the next check starts with no keys waiting. Pushed keys must
// carry scan code 0.
std::string RingText() {
    std::string r;
    uint8_t ch, scan;
    while (RingPop(ch, scan)) {
        EXPECT_EQ(scan, 0);
        r += static_cast<char>(ch);
    }
    return r;
}

TEST_F(Kit, PushedKeysAndAFullRing) {
    KitPushKeys(T("VT\r"));
    EXPECT_EQ(RingText(), "VT\r");
    KitPushKeys(T("0123456789abcdefghij"));   // 16 tried, 15 fit
    EXPECT_EQ(RingText(), "0123456789abcde");
    // Thirteen keys already wait in a ring that holds fifteen, so 'X' and 'Y' fit behind them and
    // 'Z' is dropped.
    for (char c : std::string("0123456789abc")) RingPush(static_cast<uint8_t>(c), 0);
    KitPushKeys(T("XYZ"));
    EXPECT_EQ(RingText(), "0123456789abcXY");
}

}  // namespace
