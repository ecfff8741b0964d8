/*
 * Feeds raw terminal bytes to a KeyParser and compares the keys it yields, as pairs of character
 * and scan code. Decode does one run, and Check repeats it with different piece sizes so that a
 * read ending inside a sequence changes nothing. The flag passed to KeyParserNext says whether the
 * input has paused: without it an unfinished sequence waits for more bytes, with it the parser
 * must settle what it holds. The last test drives the parser by hand to show both.
 */
#include <gtest/gtest.h>
#include <algorithm>
#include <string>
#include <utility>
#include <vector>
#include "platform/host/keydecode.h"

namespace {

using Keys = std::vector<std::pair<int, int>>;   // (character, scan code)

// Feeds the bytes in pieces of `piece` bytes, taking keys after each piece as
// a terminal read would, and settles once the input is over.
Keys Decode(const std::string& bytes, size_t piece, bool fromPipe = false) {
    KeyParser kp;
    KeyParserClear(kp);
    // Set after the clear, so that clearing cannot overwrite it.
    kp.fromPipe = fromPipe;
    Keys keys;
    uint8_t ch, scan;
    for (size_t at = 0; at < bytes.size();) {
        size_t n = std::min(piece, bytes.size() - at);
        // Moves on by the number of bytes the parser took, not by n, so bytes it had no room for
        // are offered again after the keys have been drained.
        at += KeyParserFeed(kp, reinterpret_cast<const uint8_t*>(bytes.data()) + at, n);
        while (KeyParserNext(kp, false, ch, scan)) keys.push_back({ch, scan});
    }
    while (KeyParserNext(kp, true, ch, scan)) keys.push_back({ch, scan});
    // Once settled, nothing may be left over that could join up with later input.
    EXPECT_FALSE(KeyParserPartial(kp));
    return keys;
}

struct Case {
    const char* what;
    std::string bytes;
    Keys keys;
};

// The expected result for a single key without a character: 0 and its scan code.
Keys F(int scan) { return {{0, scan}}; }

// Every row is checked both as terminal and as pipe input, so only bytes that mean the same in
// both belong here; the others go in EscapeBeforeAKey. In the sequences the parameter 2 means
// Shift, 3 Alt and 5 Ctrl: "\x1b[1;5D" gives 115 where plain Left gives 75. A key with an empty
// list must vanish whole, with none of its bytes showing up as typed characters. A byte that
// breaks a sequence off, such as the "\r" after "\x1b[1", still counts as a key.
const std::vector<Case> Cases = {
    {"letter", "a", {{'a', 0}}},
    {"Enter", "\r", {{13, 0}}},
    {"line feed stays itself", "\n", {{10, 0}}},
    {"DEL is Backspace", "\x7f", {{8, 0}}},
    {"BS is Backspace", "\x08", {{8, 0}}},
    {"Ctrl+@", std::string(1, '\0'), {{0, 3}}},
    {"F1 xterm", "\x1bOP", F(59)},
    {"F4 xterm", "\x1bOS", F(62)},
    {"F1 CSI", "\x1b[11~", F(59)},
    {"F5", "\x1b[15~", F(63)},
    {"F1 Linux console", "\x1b[[A", F(59)},
    {"F5 Linux console", "\x1b[[E", F(63)},
    {"F6", "\x1b[17~", F(64)},
    {"F10", "\x1b[21~", F(68)},
    {"Home CSI H", "\x1b[H", F(71)},
    {"Home SS3", "\x1bOH", F(71)},
    {"Home 1~", "\x1b[1~", F(71)},
    {"Home 7~", "\x1b[7~", F(71)},
    {"End CSI F", "\x1b[F", F(79)},
    {"End SS3", "\x1bOF", F(79)},
    {"End 4~", "\x1b[4~", F(79)},
    {"End 8~", "\x1b[8~", F(79)},
    {"Up", "\x1b[A", F(72)},
    {"Down SS3", "\x1bOB", F(80)},
    {"Right", "\x1b[C", F(77)},
    {"Left SS3", "\x1bOD", F(75)},
    {"PgUp", "\x1b[5~", F(73)},
    {"PgDn", "\x1b[6~", F(81)},
    {"Ins", "\x1b[2~", F(82)},
    {"Del", "\x1b[3~", F(83)},
    {"Shift+F1", "\x1b[1;2P", F(84)},
    {"Ctrl+F10", "\x1b[21;5~", F(103)},
    {"Alt+F5", "\x1b[15;3~", F(108)},
    {"Ctrl+F1 old SS3 form", "\x1bO5P", F(94)},
    {"Ctrl+Left", "\x1b[1;5D", F(115)},
    {"Ctrl+PgUp", "\x1b[5;5~", F(132)},
    {"Shift+Up is Up", "\x1b[1;2A", F(72)},
    {"Shift+Del is Del", "\x1b[3;2~", F(83)},
    {"Ctrl+Up has no old code", "\x1b[1;5A", {}},
    {"Alt+Home has no old code", "\x1b[1;3H", {}},
    {"Shift+Tab", "\x1b[Z", F(15)},
    {"lone Esc at the end", "\x1b", {{27, 0}}},
    {"Esc then F10", "\x1b\x1b[21~", {{27, 0}, {0, 68}}},
    {"F11 swallowed", "\x1b[23~", {}},
    {"unknown tilde key swallowed", "\x1b[99~a", {{'a', 0}}},
    {"private reply swallowed", "\x1b[?1;2cb", {{'b', 0}}},
    {"sequence broken off", "\x1b[1\r", {{13, 0}}},
    {"over-long sequence", "\x1b[" + std::string(100, '1') + "~b", {{'b', 0}}},
    {"cut-off CSI at the end", "\x1b[2", {}},
    {"cut-off Linux F-key at the end", "\x1b[[", {}},
    {"box line U+2500", "\xe2\x94\x80", {{196, 0}}},
    {"e acute", "\xc3\xa9", {{130, 0}}},
    {"no-break space", "\xc2\xa0", {{255, 0}}},
    {"euro has no byte", "\xe2\x82\xac" "z", {{'z', 0}}},
    {"control glyph is not typed", "\xe2\x98\xba", {}},
    {"stray byte stands for itself", "\xff", {{255, 0}}},
    {"broken UTF-8 keeps the next key", "\xc4\r", {{196, 0}, {13, 0}}},
    {"cut-off UTF-8 at the end", "\xe2\x94", {{0xe2, 0}, {0x94, 0}}},
    {"several keys", "ab\x1b[21~\x1bOP\r", {{'a', 0}, {'b', 0}, {0, 68}, {0, 59}, {13, 0}}},
    {"X10 mouse report swallowed", "\x1b[M !!x", {{'x', 0}}},
    {"mouse report holding ESC and [", "\x1b[M\x1b[\x1b" "a", {{'a', 0}}},
    {"SGR mouse report swallowed", "\x1b[<0;3;4My", {{'y', 0}}},
};

// Every case from a terminal and from a pipe, whole and split.
void Check(const Case& c, bool fromPipe) {
    const char* from = fromPipe ? " (pipe)" : " (terminal)";
    // One more than the length puts all the bytes in a single piece, and keeps the piece size
    // above zero.
    EXPECT_EQ(Decode(c.bytes, c.bytes.size() + 1, fromPipe), c.keys) << c.what << from;
    // Split reads must give the same keys and never leak a sequence's bytes.
    EXPECT_EQ(Decode(c.bytes, 1, fromPipe), c.keys) << c.what << from << " byte by byte";
    // Pairs cut at other places than a whole read: "\x1b[A" arrives as "\x1b[" and then "A".
    EXPECT_EQ(Decode(c.bytes, 2, fromPipe), c.keys) << c.what << from << " two at a time";
}

TEST(KeyDecoder, Table) {
    for (const Case& c : Cases) {
        Check(c, false);
        Check(c, true);
    }
}

// A terminal sends Alt+key as ESC and the key, with no pause: the Alt key in
// the BIOS form, never Esc; ESC and a digit is a function key. Bytes from a
// pipe have no pauses to go by, and an answers file means Esc there, then the key.
TEST(KeyDecoder, EscapeBeforeAKey) {
    // Each row gives the same bytes two readings. At a terminal a letter after ESC yields
    // character 0 and the scan code of its key, 30 for A in either case, and the digits 1 to 9
    // yield 58 plus the digit, with 0 as 68. From a pipe the same bytes are 27 and then the plain
    // key. A combination with no PC key disappears at a terminal, but its second byte must not
    // leak out as a key. "\x1bOLD" shows both sides: the terminal drops ESC, O and L as one
    // unknown sequence and keeps D, while the pipe keeps all four.
    const struct {
        const char* what;
        std::string bytes;
        Keys terminal, pipe;
    } cases[] = {
        {"Alt+A", "\x1b" "a", F(30), {{27, 0}, {'a', 0}}},
        {"Alt+Shift+A", "\x1b" "A", F(30), {{27, 0}, {'A', 0}}},
        {"Alt+X then a letter", "\x1bxq", {{0, 45}, {'q', 0}}, {{27, 0}, {'x', 0}, {'q', 0}}},
        {"Alt+Z", "\x1bz", F(44), {{27, 0}, {'z', 0}}},
        {"Esc 1 is F1", "\x1b" "1", F(59), {{27, 0}, {'1', 0}}},
        {"Esc 9 is F9", "\x1b" "9", F(67), {{27, 0}, {'9', 0}}},
        {"Esc 0 is F10", "\x1b" "0", F(68), {{27, 0}, {'0', 0}}},
        {"Esc 0 then a digit", "\x1b" "05", {{0, 68}, {'5', 0}}, {{27, 0}, {'0', 0}, {'5', 0}}},
        {"Esc Esc 0 is Esc, then F10", "\x1b\x1b" "0", {{27, 0}, {0, 68}},
         {{27, 0}, {27, 0}, {'0', 0}}},
        {"Alt+-", "\x1b-", F(130), {{27, 0}, {'-', 0}}},
        {"Alt+=", "\x1b=", F(131), {{27, 0}, {'=', 0}}},
        {"Alt+; has no PC key", "\x1b;k", {{'k', 0}}, {{27, 0}, {';', 0}, {'k', 0}}},
        {"Alt+Backspace has no PC key", "\x1b\x7f", {}, {{27, 0}, {8, 0}}},
        {"Alt+e acute has no PC key", "\x1b\xc3\xa9k", {{'k', 0}},
         {{27, 0}, {130, 0}, {'k', 0}}},
        {"answers: Esc, then a folder", "\x1b" "C:\\V",
         {{0, 46}, {':', 0}, {'\\', 0}, {'V', 0}},
         {{27, 0}, {'C', 0}, {':', 0}, {'\\', 0}, {'V', 0}}},
        {"Alt+Tab has no PC key", "\x1b\tk", {{'k', 0}}, {{27, 0}, {9, 0}, {'k', 0}}},
        {"Alt+Enter has no PC key", "\x1b\r", {}, {{27, 0}, {13, 0}}},
        {"Ctrl+Alt+A has no PC key", "\x1b\x01", {}, {{27, 0}, {1, 0}}},
        {"Esc Esc is Esc twice", "\x1b\x1b", {{27, 0}, {27, 0}}, {{27, 0}, {27, 0}}},
        {"unknown SS3 at a terminal", "\x1bOxq", {{'q', 0}}, {{27, 0}, {'O', 0}, {'x', 0}, {'q', 0}}},
        {"answers: Esc, then O and a letter", "\x1bOLD", {{'D', 0}},
         {{27, 0}, {'O', 0}, {'L', 0}, {'D', 0}}},
        {"answers: F1 is still F1", "\x1bOP", F(59), F(59)},
        {"answers: Esc, then O at the end", "\x1bO", F(24), {{27, 0}, {'O', 0}}},
    };
    for (const auto& c : cases) {
        // Check also feeds these byte by byte, so an ESC that arrives alone must wait for the next
        // byte instead of turning into Esc at once.
        Check({c.what, c.bytes, c.terminal}, false);
        Check({c.what, c.bytes, c.pipe}, true);
    }
}

TEST(KeyDecoder, HoldsAPartialSequenceUntilSettled) {
    KeyParser kp;
    KeyParserClear(kp);
    uint8_t ch, scan;
    KeyParserFeed(kp, reinterpret_cast<const uint8_t*>("\x1b[2"), 3);
    // "\x1b[2" could still become Ins or a longer sequence, so no key comes out, and
    // KeyParserPartial reports that bytes are being held.
    EXPECT_FALSE(KeyParserNext(kp, false, ch, scan));
    EXPECT_TRUE(KeyParserPartial(kp));
    KeyParserFeed(kp, reinterpret_cast<const uint8_t*>("~"), 1);
    // The final byte completes the sequence without settling, which shows that the three earlier
    // bytes were kept between the feeds.
    ASSERT_TRUE(KeyParserNext(kp, false, ch, scan));
    EXPECT_EQ(ch, 0);
    EXPECT_EQ(scan, 82);

    KeyParserFeed(kp, reinterpret_cast<const uint8_t*>("\x1b"), 1);
    // The same lone ESC is asked for twice: the first call has to wait, since a second byte could
    // make it an Alt key, and only the settling call may give it out.
    EXPECT_FALSE(KeyParserNext(kp, false, ch, scan));
    ASSERT_TRUE(KeyParserNext(kp, true, ch, scan));   // the pause made it the Esc key
    EXPECT_EQ(ch, 27);
    EXPECT_FALSE(KeyParserPartial(kp));
    // The Esc was already delivered, so no trace of it may remain in the parser. If it did, this
    // "0" would give 0 and 68, as "\x1b" "0" does in the table above.
    KeyParserFeed(kp, reinterpret_cast<const uint8_t*>("0"), 1);   // typed after the pause
    ASSERT_TRUE(KeyParserNext(kp, false, ch, scan));
    EXPECT_EQ(ch, '0');   // Esc, then the digit: no F10
    EXPECT_EQ(scan, 0);
}

}  // namespace
