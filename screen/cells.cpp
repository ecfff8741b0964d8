#include "screen/cells.h"
#include "platform/bios.h"

bool MonoScreen = false;
uint16_t ScreenSegment = 0xB800;

enum { Rows = 25, Columns = 80, Cells = Rows * Columns };

void DetectDisplay() {
    // Initial video mode 3 in the equipment word: the 80 x 25 monochrome screen.
    MonoScreen = (BiosEquipment() & 0x30) == 0x30;
    ScreenSegment = MonoScreen ? 0xB000 : 0xB800;
}

uint8_t MapColour(uint8_t code) {
    switch (code) {
    case ColourNormal: return MonoScreen ? 7 : 3;
    case ColourHighlight: return MonoScreen ? 15 : 14;
    case ColourField: return 112;
    case 213: return MonoScreen ? 7 : 213;
    default: return code;
    }
}

// Cell index of a position; a position off the screen gives Cells. Texts run
// on into the next row as the memory does and stop at the screen's end.
static uint16_t CellIndex(int16_t row, int16_t column) {
    if (row < 0 || row >= Rows || column < 0 || column >= Columns) return Cells;
    return static_cast<uint16_t>(row * Columns + column);
}

static void Store(uint16_t cell, uint8_t ch, uint8_t attr) {
    VideoPokeCell(ScreenSegment, static_cast<uint16_t>(cell * 2), ch, attr);
}

void PutText(const Text& text, uint8_t row, uint8_t column, uint8_t colour) {
    uint8_t a = MapColour(colour);
    uint16_t cell = CellIndex(row, column);
    for (uint16_t i = 0; i < text.len && cell < Cells; ++i, ++cell) Store(cell, text.c[i], a);
}

void PutTextZ(const char* text, uint8_t row, uint8_t column, uint8_t colour) {
    PutText(TextOf(text), row, column, colour);
}

void PutChar(uint8_t ch, uint8_t row, uint8_t column, uint8_t colour) {
    uint16_t cell = CellIndex(row, column);
    if (cell < Cells) Store(cell, ch, MapColour(colour));
}

// Off the screen reads as a blank cell in attribute 0.
uint8_t CellChar(int16_t row, int16_t column) {
    uint16_t cell = CellIndex(row, column);
    return cell < Cells ? VideoPeek(ScreenSegment, static_cast<uint16_t>(cell * 2)) : ' ';
}

uint8_t CellAttr(int16_t row, int16_t column) {
    uint16_t cell = CellIndex(row, column);
    return cell < Cells ? VideoPeek(ScreenSegment, static_cast<uint16_t>(cell * 2 + 1)) : 0;
}

void PaintRun(uint8_t count, uint8_t row, uint8_t column, uint8_t colour) {
    uint8_t a = MapColour(colour);
    uint16_t cell = CellIndex(row, column);
    for (uint16_t i = 0; i < count && cell < Cells; ++i, ++cell)
        VideoPoke(ScreenSegment, static_cast<uint16_t>(cell * 2 + 1), a);
}

void ShowCursor() {
    if (MonoScreen)
        BiosSetCursorType(11, 13);
    else
        BiosSetCursorType(6, 7);
}

void HideCursor() {
    if (MonoScreen)
        BiosSetCursorType(20, 20);
    else
        BiosSetCursorType(9, 0);
}
