/*
 * Checks colour mapping, screen memory and cursor shapes on colour and monochrome machines. Tests
 * that need both screens call StartMachine with a BIOS equipment word, and the colours, the screen
 * segment and the cursor shapes expected afterwards depend on it. Results are read back from the
 * emulated screen memory, the BIOS data area or the host's cursor state.
 */
#include "platform/bios.h"
#include "screen_fixture.h"

namespace {

TEST(Cells, MapColourOnBothScreens) {
    // The named colours have an entry for each screen. Among the plain codes here only 213
    // changes, to 7 on the monochrome screen; the others pass through as they are.
    struct Case {
        uint8_t code, colour, mono;
    } cases[] = {
        {ColourNormal, 3, 7}, {ColourHighlight, 14, 15}, {ColourField, 112, 112},
        {213, 213, 7},        {7, 7, 7},                 {112, 112, 112},
        {0, 0, 0},            {0x1E, 0x1E, 0x1E},        {255, 255, 255},
    };
    StartMachine(0x20);
    for (const Case& c : cases) EXPECT_EQ(MapColour(c.code), c.colour) << int(c.code);
    StartMachine(0x30);
    for (const Case& c : cases) EXPECT_EQ(MapColour(c.code), c.mono) << int(c.code);
}

TEST(Cells, DetectDisplayPicksTheScreenMemory) {
    // Only bits 4 and 5 decide, and both must be set for monochrome: 0x4231 has them both, while
    // 0xFF2F has bit 5 alone.
    struct Case {
        uint16_t equipment;
        bool mono;
        uint16_t segment;
    } cases[] = {
        {0x0000, false, 0xB800}, {0x0010, false, 0xB800}, {0x0020, false, 0xB800},
        {0x0030, true, 0xB000},  {0x4231, true, 0xB000},  {0xFF2F, false, 0xB800},
    };
    for (const Case& c : cases) {
        StartMachine(c.equipment);
        EXPECT_EQ(MonoScreen, c.mono) << std::hex << c.equipment;
        EXPECT_EQ(ScreenSegment, c.segment) << std::hex << c.equipment;
        PutTextZ("Hi", 3, 4, 7);
        uint16_t other = c.segment == 0xB000 ? 0xB800 : 0xB000;
        // A cell is two bytes, character first, so row 3, column 4 lies at (3 * 80 + 4) * 2 = 488.
        EXPECT_EQ(HostScreen(c.segment)[(3 * 80 + 4) * 2], 'H');
        EXPECT_EQ(HostScreen(c.segment)[(3 * 80 + 5) * 2], 'i');
        EXPECT_NE(HostScreen(other)[(3 * 80 + 4) * 2], 'H');
    }
}

TEST_F(ScreenTest, PaintRunKeepsTheCharacters) {
    PutTextZ("abc", 5, 10, ColourNormal);
    EXPECT_EQ(Chars(5, 10, 3), "abc");
    EXPECT_TRUE(AllAttr(5, 10, 3, 3));
    PaintRun(3, 5, 10, ColourField);
    EXPECT_EQ(CellChar(5, 10), 'a');
    EXPECT_EQ(CellChar(5, 11), 'b');
    EXPECT_EQ(CellChar(5, 12), 'c');
    for (int16_t c = 10; c <= 12; ++c) EXPECT_EQ(CellAttr(5, c), 112);
    EXPECT_EQ(CellAttr(5, 13), Attr(5, 13));   // the run stops after three cells
    EXPECT_NE(Attr(5, 13), 112);
}

TEST_F(ScreenTest, PutCharWritesOneCell) {
    // The last cell of the screen, at byte 3,998 of 4,000.
    PutChar(0xFE, 24, 79, ColourHighlight);
    EXPECT_EQ(CellChar(24, 79), 0xFE);
    EXPECT_EQ(CellAttr(24, 79), 14);
    EXPECT_EQ(Chars(24, 78, 1), " ");
}

TEST_F(ScreenTest, EmptyTextAndZeroCountChangeNothing) {
    Scribble();
    // 80 columns by 25 rows at two bytes a cell make 4,000 bytes, so a stray write anywhere on the
    // screen is caught.
    std::string before(reinterpret_cast<const char*>(HostScreen(ScreenSegment)), 4000);
    PutText(T(""), 7, 7, ColourField);
    PaintRun(0, 7, 7, ColourField);
    std::string after(reinterpret_cast<const char*>(HostScreen(ScreenSegment)), 4000);
    EXPECT_EQ(before, after);
}

TEST(Cells, CursorShapesOnBothScreens) {
    // The BIOS keeps the cursor type at 40h:60h: start line high, end line low.
    const uint16_t CursorType = 0x60;
    struct Case {
        uint16_t equipment, shown, hidden;
    } cases[] = {{0x20, 0x0607, 0x0900}, {0x30, 0x0B0D, 0x1414}};
    for (const Case& c : cases) {
        StartMachine(c.equipment);
        uint8_t row, column;
        bool visible;
        HideCursor();
        HostCursor(row, column, visible);
        EXPECT_FALSE(visible) << c.equipment;
        EXPECT_EQ(BiosDataWord(CursorType), c.hidden) << c.equipment;
        ShowCursor();
        HostCursor(row, column, visible);
        EXPECT_TRUE(visible) << c.equipment;
        EXPECT_EQ(BiosDataWord(CursorType), c.shown) << c.equipment;
        // Hiding twice would lose the shape if HideCursor saved the current one. ShowCursor must
        // give the screen's standard shape, not 0 to 13 and not the hidden one.
        BiosSetCursorType(0, 13);   // whatever shape came before
        HideCursor();
        HideCursor();
        ShowCursor();
        HostCursor(row, column, visible);
        EXPECT_TRUE(visible) << c.equipment;
        EXPECT_EQ(BiosDataWord(CursorType), c.shown) << c.equipment;
    }
}

}  // namespace
