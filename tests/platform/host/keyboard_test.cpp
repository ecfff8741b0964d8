/*
 * Puts bytes into the host keyboard, either as prepared answers or through a pipe that stands for
 * the terminal, and checks the keys that come out of the BIOS and DOS calls or the key ring. The
 * video tests set a cursor shape or poke screen cells, then check the reported cursor or the text
 * dump written at the end. The keyboard, ring and screen are shared by the whole process, so the
 * tests call HostReset before they set anything up.
 */
#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>
#include <fstream>
#include <string>
#include <vector>
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/host/host.h"
#include "platform/host/keyboard.h"
#include "platform/host/terminal.h"
#include "platform/host/video.h"
#include "platform/keyring.h"

namespace {

void Keys(const std::string& bytes) { HostSetKeys(bytes.data(), bytes.size()); }

struct Keyboard : ::testing::Test {
    void SetUp() override { HostReset(); }
};

TEST_F(Keyboard, AnswersComeLikeAPatientTypist) {
    Keys("a\x1b[21~b");
    EXPECT_FALSE(BiosKeyWaiting());   // discarding typeahead swallows nothing
    EXPECT_EQ(DosReadConsole(), 'a');

    // The count includes the test that finally succeeds, so 3 means at least two refusals before
    // the key shows.
    int tests = 1;   // waiting for any key gets it after a few tests
    while (!BiosKeyWaiting()) ++tests;
    EXPECT_GE(tests, 3);
    // F10 is a single entry in the ring, although it takes two reads to get both its halves.
    EXPECT_EQ(RingCount(), 1);
    EXPECT_EQ(DosReadConsole(), 0);   // F10: 0, then its scan code
    EXPECT_EQ(DosReadConsole(), 68);
    EXPECT_FALSE(BiosKeyWaiting());
    EXPECT_EQ(DosReadConsole(), 'b');
}

TEST_F(Keyboard, AnEscInTheAnswersStaysEscBeforeALetter) {
    // The literal is split because "C" is a hex digit and would otherwise become part of the \x
    // escape.
    Keys("\x1b" "C\x1b");
    EXPECT_EQ(DosReadConsole(), 27);
    EXPECT_EQ(DosReadConsole(), 'C');
    EXPECT_EQ(DosReadConsole(), 27);
}

TEST_F(Keyboard, KeysInTheRingComeFirst) {
    Keys("z");
    RingPush('V', 0);
    RingPush(0, 59);
    // The very first test succeeds here, unlike with prepared answers, because keys already in the
    // ring are not held back.
    EXPECT_TRUE(BiosKeyWaiting());
    EXPECT_EQ(DosReadConsole(), 'V');
    EXPECT_EQ(DosReadConsole(), 0);
    EXPECT_EQ(DosReadConsole(), 59);
    EXPECT_EQ(DosReadConsole(), 'z');
}

TEST_F(Keyboard, EndOfTheKeysStopsTheRun) {
    const char* line = "Installation stopped: no more keys in the input.";
    Keys("\x1b");
    EXPECT_EQ(DosReadConsole(), 27);   // a lone Esc at the very end is still a key
    // EXPECT_EXIT runs its statement in a child process, so the exit leaves this process and its
    // keyboard state as they were and the next checks can follow.
    EXPECT_EXIT(DosReadConsole(), ::testing::ExitedWithCode(200), line);
    // Polling alone must also end the run, or a loop that waits for a key would spin for ever.
    EXPECT_EXIT(while (!BiosKeyWaiting()) {}, ::testing::ExitedWithCode(200), line);
    HostKeyboardReset();   // no key source at all
    EXPECT_EXIT(DosReadConsole(), ::testing::ExitedWithCode(200), line);
}

TEST(Video, CursorVisibilityFromItsShape) {
    // A start line below the character cell hides the cursor, such as 8 with equipment 0x20 or 20
    // with 0x30. So does bit 0x20 in the start value: 0x26 is hidden where 6 is visible.
    const struct { uint16_t equipment; uint8_t start, end; bool visible; } table[] = {
        {0x20, 6, 7, true},    {0x20, 9, 0, false},  {0x20, 0, 7, true},
        {0x20, 8, 9, false},   {0x20, 0x26, 7, false},
        {0x30, 11, 13, true},  {0x30, 20, 20, false}, {0x30, 6, 7, true},
    };
    for (const auto& c : table) {
        HostReset();
        HostSetEquipment(c.equipment);
        BiosSetCursorType(c.start, c.end);
        BiosSetCursorPos(3, 4);
        uint8_t row, column;
        bool visible;
        HostCursor(row, column, visible);
        EXPECT_EQ(visible, c.visible) << int(c.start) << "," << int(c.end);
        // The position has to be right even when the cursor is hidden.
        EXPECT_EQ(row, 3);
        EXPECT_EQ(column, 4);
    }
}

TEST(Video, TheUnderlineIsTheCellsLowerLines) {
    // The shape must begin low in the cell, and the cell's height depends on the equipment: 6 to 7
    // is an underline with 0x20 but not with 0x30, where 11 to 13 is.
    const struct { uint16_t equipment; uint8_t start, end; bool underline; } table[] = {
        {0x20, 6, 7, true}, {0x20, 0, 7, false}, {0x20, 4, 7, false},
        {0x30, 11, 13, true}, {0x30, 0, 13, false}, {0x30, 6, 7, false},
    };
    for (const auto& c : table) {
        HostReset();
        HostSetEquipment(c.equipment);
        BiosSetCursorType(c.start, c.end);
        EXPECT_EQ(VideoCursorUnderline(), c.underline) << int(c.start) << "," << int(c.end);
    }
}

// The key source of a terminal, with a pipe in the terminal's place.
struct Typed : ::testing::Test {
    int fds[2] = {-1, -1};
    // Closes the pipe of the previous case first, so a loop can call this once per case. HostReset
    // comes before KeyboardStart so that it cannot undo the new key source.
    void Start() {
        Stop();
        ASSERT_EQ(pipe(fds), 0);
        HostReset();
        KeyboardStart(fds[0]);
    }
    void Stop() {
        // Setting each end back to -1 makes a second Stop harmless; TearDown runs one after the
        // test body in any case.
        for (int& fd : fds)
            if (fd >= 0) close(fd), fd = -1;
    }
    void TearDown() override {
        Stop();
        HostReset();
    }
    void Type(const std::string& bytes) {
        ASSERT_EQ(write(fds[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
    }
    // Empties the ring into text. A key with character 0 is written as its scan code, so F10
    // becomes "<68>".
    std::string Ring() {
        std::string keys;
        uint8_t ch, scan;
        while (RingPop(ch, scan)) keys += ch ? std::string(1, char(ch)) : "<" + std::to_string(scan) + ">";
        return keys;
    }
};

// Under the notice the bytes are read but nothing is decoded; Ctrl+C or an Esc
// with nothing after it is the way out, and the rest are the keys they were
// once the page is back.
TEST_F(Typed, TheNoticeHoldsKeysButEscOrCtrlCGetOut) {
    const struct { const char* what; std::string bytes; bool out; const char* keys; } cases[] = {
        {"a letter", "x", false, "x"},
        {"F10", "\x1b[21~", false, "<68>"},
        {"Alt+0 is F10", "\x1b" "0", false, "<68>"},
        {"an arrow", "\x1b[A", false, "<72>"},
        {"a box glyph", "\xe2\x94\x80", false, "\xc4"},
        {"Ctrl+C", "\x03", true, ""},
        {"Ctrl+C after keys", "ab\x03", true, ""},
        {"a lone Esc", "\x1b", true, ""},
        {"an Esc after keys", "x\x1b", true, ""},
    };
    for (const auto& c : cases) {
        Start();
        Type(c.bytes);
        bool out = false;
        // Several calls are allowed because an Esc counts as the way out only once nothing has
        // followed it.
        for (int i = 0; i < 3 && !out; ++i) out = KeyboardHold(50);
        EXPECT_EQ(out, c.out) << c.what;
        EXPECT_TRUE(RingEmpty()) << c.what;
        // On the way out the keys column is not compared; only the empty ring above is checked.
        if (out) continue;
        KeyboardPump(0, true);
        EXPECT_EQ(Ring(), c.keys) << c.what;
    }
}

// Typed under the shell's modes while a child ran: Enter came as a line feed.
TEST_F(Typed, KeysTypedWhileAChildRanReachTheRing) {
    for (bool lineFeed : {true, false}) {
        Start();
        Type("DIR\nX");
        KeyboardAfterChild(lineFeed);
        // With the flag set the line feed becomes a carriage return, the code Enter has elsewhere;
        // without it the byte stays 10.
        EXPECT_EQ(Ring(), lineFeed ? "DIR\rX" : "DIR\nX");
    }
}

TEST(Video, ScreenDumpOfTheShownMemory) {
    HostReset();
    HostSetEquipment(0x30);
    VideoPoke(0xB800, 0, 'X');   // not shown on a monochrome screen
    VideoPoke(0xB000, 0, 0xC4);
    VideoPoke(0xB000, 1, 0x70);
    // Each cell is a character byte and then an attribute byte, so the last of the 80 by 25 cells
    // starts at 2 * (24 * 80 + 79) = 3998.
    VideoPoke(0xB000, 3998, 'Z');
    BiosSetCursorPos(22, 0);
    BiosSetCursorType(20, 20);
    RingPush('V', 0);
    RingPush('\r', 0x1C);
    std::string path = std::string(BINARY_DIR) + "/terminal-dump.txt";
    setenv("VANTRELL_SCREEN", path.c_str(), 1);
    HostTerminalFinish();
    unsetenv("VANTRELL_SCREEN");

    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    // 25 rows of text, 25 rows of attributes in hex, the cursor line and the line of unread keys
    // make 52.
    ASSERT_EQ(lines.size(), 52u);
    EXPECT_EQ(lines[0], "\xe2\x94\x80" + std::string(79, ' '));
    EXPECT_EQ(lines[24], std::string(79, ' ') + "Z");
    std::string sevens;
    for (int i = 0; i < 79; ++i) sevens += "07";
    EXPECT_EQ(lines[25], "70" + sevens);
    EXPECT_EQ(lines[49], sevens + "07");
    EXPECT_EQ(lines[50], "cursor 22 0 hidden");
    // Each key is its character and then its scan code in hex: 'V' is 56 with scan code 00, Enter
    // 0D with 1C.
    EXPECT_EQ(lines[51], "keys 5600 0D1C");
    remove(path.c_str());
}

}  // namespace
