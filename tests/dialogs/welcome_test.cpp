/*
 * Draws the welcome screen and its banner on a simulated machine and compares the 80 by 25 text
 * screen, cell by cell, with what should be there. Keys are queued before WelcomeScreen runs,
 * because one of them has to end it. A test that draws again or on another display calls
 * StartMachine first. The last test turns to the built library file and searches it for texts
 * taken off the banner.
 */
#include "tests/dialogs/dialogs_fixture.h"

#include <cstdio>
#include <set>

#include "dialogs/dialogs.h"
#include "screen/keys.h"

namespace dialogs_test {
namespace {

const std::string Fill = "*INSTALLATION*";

class Welcome : public Page {
protected:
    // Rows and columns count from 0 and both limits are inside, so the banner's window is 17 rows
    // by 71 columns.
    static bool InBanner(int row, int column) { return row >= 3 && row <= 19 && column >= 4 && column <= 74; }
    static std::string Snapshot() { return std::string(reinterpret_cast<const char*>(Screen()), 4000); }
};

TEST_F(Welcome, TheFillIsTheWordInChangingColoursUnderThePrompt) {
    Keys("\r");
    WelcomeScreen();
    std::set<int> colours;
    // Copies 0 to 137 begin on the first 24 rows, since 137 * 14 = 1918 is below 1920. Cells that
    // fall on row 24 or behind the banner are skipped.
    for (int copy = 0; copy * 14 < 24 * 80; ++copy) {
        int attr = -1;
        for (int i = 0; i < 14; ++i) {
            const int cell = copy * 14 + i, row = cell / 80, column = cell % 80;
            if (row > 23 || InBanner(row, column)) continue;
            ASSERT_EQ(Chars(row, column, 1)[0], Fill[i]) << row << "," << column;
            if (attr < 0) attr = Attr(row, column);
            ASSERT_EQ(Attr(row, column), attr) << "one colour per copy";
        }
        // A copy wholly behind the banner shows no cell, so it has no colour to test.
        if (attr < 0) continue;
        EXPECT_NE(attr & 7, 0) << copy;   // neither black nor dark grey
        EXPECT_EQ(attr & 0xF0, 0) << copy;
        colours.insert(attr);
    }
    // Fourteen of the 16 foreground colours can pass the two checks above; asking for ten leaves
    // slack for those the pattern does not pick.
    EXPECT_GE(colours.size(), 10u);
    // The last 26 characters on row 24 lie under the prompt bar.
    EXPECT_EQ(Row(24), std::string(18, ' ') + "Press any key to begin installation procedure");
    EXPECT_TRUE(AllAttr(24, 0, 80, 0x70));
}

TEST_F(Welcome, ExactlyThe139CopiesAndTheSamePatternEveryRun) {
    // In a window one row short of the screen the 1,946 characters scroll it
    // by one row and leave 26 on its last row.
    Keys("\r");
    KitSetWindow(1, 1, 80, 24);
    WelcomeScreen();
    std::string tail;
    // 1920 % 14 = 2, so the last row starts at the first N of a copy: twelve characters finish
    // that copy and one whole copy follows.
    for (int i = 0; i < 26; ++i) tail += Fill[(1920 + i) % 14];
    EXPECT_EQ(Row(23), tail);
    // The scroll lost the first 80 characters, and 80 % 14 = 10, so the top row begins with
    // "ION*".
    EXPECT_EQ(Chars(0, 0, 14), Fill.substr(80 % 14) + Fill.substr(0, 80 % 14));

    StartMachine(0x20);
    Keys("\r");
    WelcomeScreen();
    // The snapshot holds characters and attributes, so the colours must repeat too.
    const std::string first = Snapshot();
    StartMachine(0x20);
    Keys("\r");
    WelcomeScreen();
    EXPECT_EQ(Snapshot(), first);
}

TEST_F(Welcome, KeysTypedAheadAreDroppedAndTheEndingKeyIsEaten) {
    for (const std::string key : {std::string("\r"), std::string(F10), std::string(F1), std::string(Up)}) {
        SCOPED_TRACE(key);
        StartMachine(0x20);
        Keys(key + "z");
        TypeAhead("ab\r");
        RingPush(0, 68);   // an F10 among them
        WelcomeScreen();
        EXPECT_TRUE(RingEmpty());
        // The z queued behind the ending key is still there: every byte of a function or arrow key
        // was taken, and nothing after it.
        EXPECT_EQ(ReadKey(), 'z');
        EXPECT_EQ(Chars(10, 30, 21), " Modem Mail Software ");   // the banner was up
    }
}

TEST_F(Welcome, TheBannerOnColourAndMonochrome) {
    struct Case {
        uint16_t equipment;
        uint8_t logo, text;
    } cases[] = {{0x20, 0x71, 0x70}, {0x30, 0x70, 0x70}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.equipment);
        StartMachine(c.equipment);
        ShowBanner();
        // The frame, with one grey column outside it on each side.
        EXPECT_EQ(Chars(3, 4, 71), " \xd5" + std::string(67, '\xcd') + "\xb8 ");
        EXPECT_EQ(Chars(11, 4, 3), " \xb3 ");
        EXPECT_EQ(Chars(19, 4, 71), " \xd4" + std::string(67, '\xcd') + "\xbe ");
        for (int row = 3; row <= 19; ++row) EXPECT_TRUE(AllAttr(row, 4, 6, 0x70)) << row;
        EXPECT_EQ(Attr(3, 3), 0x07);   // nothing outside the window
        EXPECT_EQ(Attr(3, 75), 0x07);

        // Logo rows 5 to 11, the line over row 10 and rows 2 and 4 alike.
        for (int row = 5; row <= 11; ++row) {
            const int width = row == 5 ? 60 : 58;
            for (int column = 10; column < 10 + width; ++column) {
                const bool overLine = row == 10 && column >= 30 && column <= 50;
                EXPECT_EQ(Attr(row, column), overLine ? c.text : c.logo) << row << "," << column;
            }
        }
        EXPECT_EQ(Chars(6, 10, 58), Chars(8, 10, 58));
        EXPECT_EQ(LogoRow(1).len, 60);
        // Logo row n is drawn on screen row n + 4, so these two are screen rows 6 and 8.
        EXPECT_EQ(S(LogoRow(2)), S(LogoRow(4)));
        EXPECT_EQ(S(LogoRow(7)), Chars(11, 10, 58));

        struct Line {
            int row, column;
            std::string text;
            uint8_t attr;
        } lines[] = {
            {10, 30, " Modem Mail Software ", c.text},
            {12, 20, std::string(6, ' ') + "Shareware Evaluation Edition" + std::string(6, ' '), c.logo},
            {13, 15, std::string(4, ' ') + "Shareware Edition, Version 1.70, 1999-12-15" + std::string(3, ' '),
             c.logo},
            {15, 24, "(C) Copyright 1999 I. Pallwether", c.text},
            {16, 18, "X00 FOSSIL driver Copyright 1989-99 L. Marsk", c.text},
            {17, 31, "All rights reserved", c.text},
        };
        for (const Line& l : lines) {
            EXPECT_EQ(Chars(l.row, l.column, static_cast<int>(l.text.size())), l.text);
            EXPECT_TRUE(AllAttr(l.row, l.column, static_cast<int>(l.text.size()), l.attr)) << l.row;
        }

        // Afterwards: the whole screen is the window, white on black the attribute.
        EXPECT_EQ(KitTextAttr, 0x0F);
        // KitGotoXY counts from 1 and HostCursor from 0, so 80,25 must come back as row 24, column
        // 79.
        KitGotoXY(80, 25);
        uint8_t row, column;
        bool visible;
        HostCursor(row, column, visible);
        EXPECT_EQ(row, 24);
        EXPECT_EQ(column, 79);
    }
}

TEST_F(Welcome, TheScrambledTextsAreNotInTheLibraryInPlain) {
    ShowBanner();
    std::string library;
    FILE* f = fopen(BINARY_DIR "/libvt_core.a", "rb");
    ASSERT_NE(f, nullptr);
    char buf[65536];
    for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) library.append(buf, n);
    fclose(f);
    for (const std::string& plain : {Chars(10, 30, 21), Chars(17, 31, 19), Chars(5, 10, 60), Chars(7, 10, 58)})
        EXPECT_EQ(library.find(plain), std::string::npos) << plain;
    // This text has to be found, which shows that the library was really read; an empty buffer
    // would pass the searches above.
    EXPECT_NE(library.find("Shareware Evaluation Edition"), std::string::npos);
}

}  // namespace
}  // namespace dialogs_test
