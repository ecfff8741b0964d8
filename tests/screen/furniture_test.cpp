/*
 * Checks the text, frame, status line and progress helpers against literal expected results. The
 * text and gauge tests look only at returned values. Tests built on ScreenTest start from a fresh
 * emulated machine, usually fill the screen with '#' in 0x4F, draw, and read characters and
 * attributes back from screen memory, so a cell drawn by mistake shows up as well as one left out.
 * The progress tests draw the header and box first, because SetProgress recolours a bar that is
 * already there and remembers how far it got.
 */
#include <stdint.h>
#include "screen/furniture.h"
#include "screen_fixture.h"

namespace {

TEST(TextFunctions, Table) {
    // Exactly 45 characters, so padding to 80 leaves 35 trailing blanks. CentreText moves 18 of
    // them to the front and leaves 17: an odd blank goes left. It counts trailing blanks only, so
    // " a  " has two to share, moves one and becomes "  a ".
    const std::string text45 = "Press any key to begin installation procedure";
    struct Case {
        const char* what;
        Text got;
        std::string want;
    } cases[] = {
        {"squash blanks and tab", SquashBlanks(T("one two\tthree  x")), "onetwothreex"},
        {"squash controls, keeps 7F and high", SquashBlanks(T("\x01" "a\x1f\x7f\xc4 ")), "a\x7f\xc4"},
        {"squash empty", SquashBlanks(T("")), ""},
        {"upper only a-z", UpperText(T("az AZ`{\x81\xe4")), "AZ AZ`{\x81\xe4"},
        {"trim mixed run", TrimField(T("ab_ _ ")), "ab"},
        {"trim keeps inner", TrimField(T("a _b_ ")), "a _b"},
        {"trim letter end", TrimField(T("c:\\vt")), "c:\\vt"},
        {"trim all filler", TrimField(T("_ __ ")), ""},
        {"replicate", Replicate('x', 3), "xxx"},
        {"replicate none", Replicate('x', 0), ""},
        {"pad cuts", PadTo(T("0123456789"), 8), "01234567"},
        {"pad fills", PadTo(T("0123456789"), 12), "0123456789  "},
        {"pad exact", PadTo(T("abc"), 3), "abc"},
        {"pad zero", PadTo(T("abc"), 0), ""},
        {"pad negative", PadTo(T("abc"), -4), ""},
        {"pad beyond 255", PadTo(T("a"), 300), "a" + std::string(254, ' ')},
        {"centre 45 in 80", CentreText(PadTo(T(text45), 80)),
         std::string(18, ' ') + text45 + std::string(17, ' ')},
        {"centre even", CentreText(T("ab  ")), " ab "},
        {"centre odd goes left", CentreText(T("ab   ")), "  ab "},
        {"centre full", CentreText(T("abc")), "abc"},
        {"centre inner blanks stay", CentreText(T("a b  ")), " a b "},
        {"centre leading blank kept", CentreText(T(" a  ")), "  a "},
        {"centre all blanks", CentreText(T("   ")), "   "},
        {"centre empty", CentreText(T("")), ""},
    };
    // S builds the string from the stored length, so trailing blanks and the length are compared
    // too. That is how the 300-wide pad is seen to stop at 255: one letter and 254 blanks.
    for (const Case& c : cases) EXPECT_EQ(S(c.got), c.want) << c.what;
}

TEST_F(ScreenTest, PageFrameCoversRows2To23Exactly) {
    Scribble();
    // The last two arguments count inner rows and columns, without the border: 20 + 2 rows from
    // row 2 end at row 23, and 78 + 2 columns fill the width.
    DrawFrame(2, 0, 20, 78);
    EXPECT_EQ(Chars(1, 0, 80), std::string(80, '#'));
    EXPECT_EQ(Chars(24, 0, 80), std::string(80, '#'));
    EXPECT_EQ(Chars(2, 0, 80), "\xda" + std::string(78, '\xc4') + "\xbf");
    for (int r = 3; r <= 22; ++r)
        EXPECT_EQ(Chars(r, 0, 80), "\xb3" + std::string(78, ' ') + "\xb3") << r;
    EXPECT_EQ(Chars(23, 0, 80), "\xc0" + std::string(78, '\xc4') + "\xd9");
    // The blanks inside carry the frame's attribute as well, so the interior is really written and
    // no 0x4F is left behind.
    for (int r = 2; r <= 23; ++r) EXPECT_TRUE(AllAttr(r, 0, 80, 3)) << r;
}

TEST_F(ScreenTest, FrameWithoutInnerRows) {
    Scribble();
    // With no inner rows the bottom border follows directly on the top one, in rows 5 and 6. The
    // six cells read from column 2 include one untouched cell on each side of columns 3 to 6.
    DrawFrame(5, 3, 0, 2);
    EXPECT_EQ(Chars(5, 2, 6), "#\xda\xc4\xc4\xbf#");
    EXPECT_EQ(Chars(6, 2, 6), "#\xc0\xc4\xc4\xd9#");
    EXPECT_EQ(Chars(7, 2, 6), "######");
}

TEST_F(ScreenTest, BoxedTextExtents) {
    Scribble();
    std::string text(53, 'T');
    // The box starts at column 10: border 10, blank 11, text 12 to 64, blank 65, border 66. The 59
    // cells read from column 9 therefore take in one '#' on either side.
    BoxedText(T(text), 16, 10);
    EXPECT_EQ(Chars(15, 9, 59), std::string(59, '#'));
    EXPECT_EQ(Chars(16, 9, 59), "#\xda" + std::string(55, '\xc4') + "\xbf#");
    EXPECT_EQ(Chars(17, 9, 59), "#\xb3 " + text + " \xb3#");
    EXPECT_EQ(Chars(18, 9, 59), "#\xc0" + std::string(55, '\xc4') + "\xd9#");
    EXPECT_EQ(Chars(19, 9, 59), std::string(59, '#'));
    EXPECT_TRUE(AllAttr(17, 12, 53, 14));
    // The blanks beside the text keep the frame's attribute; only the 53 text cells are
    // highlighted.
    EXPECT_EQ(Attr(17, 11), 3);
    EXPECT_EQ(Attr(17, 65), 3);
}

TEST_F(ScreenTest, StatusLineTogglesAndForgetsALongerPrompt) {
    for (uint16_t equipment : {0x20, 0x30}) {   // raw attributes on either screen
        StartMachine(equipment);
        Scribble();
        // Byte 1 switches the highlight on or off and takes no cell. The literal is split before
        // "ESC" because E is a hex digit and would otherwise be read as part of the escape.
        ShowStatusZ("\x01INSTALLATION: F10\x01-Continue, \x01" "ESC\x01-Cancel");
        EXPECT_EQ(Chars(0, 0, 38), "INSTALLATION: F10-Continue, ESC-Cancel");
        ShowStatusZ("\x01" "AGREEMENT: ESC\x01-Cancel");
        EXPECT_EQ(Chars(0, 0, 21), "AGREEMENT: ESC-Cancel");
        EXPECT_TRUE(AllAttr(0, 0, 14, 14));
        EXPECT_TRUE(AllAttr(0, 14, 7, 3));
        // The shorter prompt must wipe the rest of the longer one, which reached column 37. The
        // status line is 68 cells wide, so 21 cells of text leave 47 to blank.
        EXPECT_EQ(Chars(0, 21, 47), std::string(47, ' '));
        EXPECT_TRUE(AllAttr(0, 21, 47, 7));
        EXPECT_EQ(Chars(0, 68, 12), std::string(12, '#'));   // beyond the status line
        EXPECT_TRUE(AllAttr(0, 68, 12, 0x4F));
        EXPECT_EQ(Chars(1, 0, 80), std::string(80, '#'));
    }
}

TEST_F(ScreenTest, OverlongPromptStopsAtColumn67) {
    Scribble();
    // The highlighted run alone is longer than the line: cells 0 to 67 take 68 of the 70 letters,
    // and the rest is dropped without wrapping or spilling into column 68.
    ShowStatus(T("\x01" + std::string(70, 'k') + "\x01" + std::string(10, 'x')));
    EXPECT_EQ(Chars(0, 0, 68), std::string(68, 'k'));
    EXPECT_EQ(Chars(0, 68, 12), std::string(12, '#'));
}

TEST_F(ScreenTest, PageHeader) {
    Scribble();
    DrawPageHeader("SOFTWARE INSTALLATION");
    EXPECT_EQ(Chars(0, 0, 72), std::string(72, ' '));
    EXPECT_EQ(Chars(0, 72, 8), "Vantrell");
    EXPECT_EQ(Chars(1, 68, 12), "1.70/Install");
    EXPECT_TRUE(AllAttr(0, 72, 8, 7));
    EXPECT_TRUE(AllAttr(1, 68, 12, 7));
    // The title overwrites the top border straight after the corner: 1 + 21 cells, then the line
    // resumes at column 22.
    EXPECT_EQ(Chars(2, 0, 23), "\xda" "SOFTWARE INSTALLATION\xc4");
    EXPECT_EQ(Chars(2, 79, 1), "\xbf");
    EXPECT_EQ(Chars(23, 0, 1), "\xc0");
    EXPECT_EQ(Chars(24, 0, 80), std::string(80, ' '));   // cleared, not drawn
    EXPECT_TRUE(AllAttr(24, 0, 80, KitTextAttr));
    uint8_t row, column;
    bool visible;
    HostCursor(row, column, visible);
    EXPECT_FALSE(visible);
    EXPECT_EQ(row, 0);
    EXPECT_EQ(column, 0);
}

TEST_F(ScreenTest, ProgressBox) {
    DrawPageHeader("SOFTWARE INSTALLATION");
    DrawProgressBox("INSTALLATION PROGRESS");
    // The title takes 21 of the 59 inner columns, leaving 38 line characters. The corners stand at
    // columns 10 and 70.
    EXPECT_EQ(Chars(12, 9, 63), " \xda" "INSTALLATION PROGRESS" + std::string(38, '\xc4') + "\xbf ");
    for (int r = 13; r <= 16; ++r) {
        EXPECT_EQ(Chars(r, 10, 1), "\xb3") << r;
        EXPECT_EQ(Chars(r, 70, 1), "\xb3") << r;
    }
    EXPECT_EQ(Chars(17, 10, 61), "\xc0" + std::string(59, '\xc4') + "\xd9");
    EXPECT_EQ(Chars(13, 11, 59), std::string(59, ' '));
    EXPECT_EQ(Chars(16, 11, 59), std::string(59, ' '));

    // The string starts at screen column 12, so each index found below is the column minus 12:
    // "25%" at column 25 is index 13, centred over the mark at column 26.
    std::string labels = Chars(14, 12, 57);
    EXPECT_EQ(labels.find("0%"), 0u);
    EXPECT_EQ(labels.find("25%"), 25u - 12);
    EXPECT_EQ(labels.find("50%"), 39u - 12);
    EXPECT_EQ(labels.find("75%"), 53u - 12);
    EXPECT_EQ(labels.find("100%"), 65u - 12);
    EXPECT_EQ(Chars(14, 11, 1) + Chars(14, 69, 1), "  ");

    for (int c = 12; c <= 68; ++c) {
        // Marks stand 14 cells apart, which gives 4 * 14 + 1 = 57 cells, the same 57 that
        // GaugeCells counts up to.
        bool mark = c == 12 || c == 26 || c == 40 || c == 54 || c == 68;
        EXPECT_EQ(CellChar(15, c), mark ? 0xFE : 0xF9) << c;
    }
    EXPECT_EQ(Chars(15, 11, 1) + Chars(15, 69, 1), "  ");
    EXPECT_TRUE(AllAttr(15, 12, 57, 14));
    EXPECT_TRUE(AllAttr(14, 12, 57, 3));
}

TEST_F(ScreenTest, ProgressOnlyGrows) {
    DrawPageHeader("SOFTWARE INSTALLATION");
    DrawProgressBox("INTEGRITY TEST");
    std::string bar = Chars(15, 12, 57);
    SetProgress(0);
    EXPECT_TRUE(AllAttr(15, 12, 57, 14));
    SetProgress(10);
    EXPECT_TRUE(AllAttr(15, 12, 10, 112));
    EXPECT_TRUE(AllAttr(15, 22, 47, 14));
    // A smaller count after a larger one changes nothing: the ten cells lit before stay lit.
    SetProgress(4);
    EXPECT_TRUE(AllAttr(15, 12, 10, 112));
    SetProgress(57);
    EXPECT_TRUE(AllAttr(15, 12, 57, 112));
    // Progress changes attributes only; the dots and marks drawn with the box must survive.
    EXPECT_EQ(Chars(15, 12, 57), bar);
    SetProgress(200);   // never past the bar
    EXPECT_EQ(Attr(15, 69), 3);
}

// The exact quotient, for comparison.
uint8_t Expected(int32_t done, int32_t total) {
    // Rejecting a total of zero here also keeps the division below from dividing by zero.
    if (total <= 0 || done <= 0) return 0;
    // Widened before multiplying, since done * 57 can exceed 32 bits. For 50 of 100 this is 2850 /
    // 100 = 28, rounded down.
    long long q = static_cast<long long>(done) * 57 / total;
    // The cap comes before the narrowing: 150 of 100 gives 85 and is cut to 57, while a larger
    // quotient could wrap in a byte.
    return static_cast<uint8_t>(q > 57 ? 57 : q);
}

TEST(Gauge, CellsInRange) {
    struct Case {
        int32_t done, total;
        uint8_t want;
    } cases[] = {
        {0, 100, 0},      {1, 57, 1},          {56, 57, 56},          {50, 100, 28},
        {100, 100, 57},   {150, 100, 57},      {5, 0, 0},             {5, -5, 0},
        {-3, 100, 0},     {INT32_MAX, INT32_MAX, 57},                 {INT32_MAX - 1, INT32_MAX, 56},
        {37675151, 75350302, 28},              {2000000000, INT32_MAX, 53},
    };
    // One short of the total must not look finished: INT32_MAX - 1 of INT32_MAX gives 56, and only
    // the full count gives 57.
    for (const Case& c : cases) EXPECT_EQ(GaugeCells(c.done, c.total), c.want) << c.done << "/" << c.total;
}

TEST(Gauge, NeverShrinksAcrossTheOverflowPoint) {
    // 37675151 * 57 = 2147483607 still fits in int32_t; one more adds 57 and passes 2147483647.
    const int32_t limit = 37675151;   // the largest done whose product fits
    for (int32_t total : {limit + 1000, 40000000, 100000000, INT32_MAX}) {
        uint8_t last = 0;
        for (int32_t done = limit - 3000; done <= limit + 3000; ++done) {
            uint8_t n = GaugeCells(done, total);
            ASSERT_GE(n, last) << done << "/" << total;
            ASSERT_EQ(n, Expected(done, total)) << done << "/" << total;
            last = n;
        }
        last = 0;
        // Counted in 64 bits because the step after the last value would overflow int32_t. The
        // coarse steps also run past the smaller totals, where the result has to stay at 57.
        for (int64_t done = 0; done <= INT32_MAX; done += 9999991) {
            uint8_t n = GaugeCells(static_cast<int32_t>(done), total);
            ASSERT_GE(n, last) << done << "/" << total;
            ASSERT_LE(n, 57);
            ASSERT_EQ(n, Expected(static_cast<int32_t>(done), total)) << done << "/" << total;
            last = n;
        }
    }
}

}  // namespace
