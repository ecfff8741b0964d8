#include "platform/kit.h"
#include "platform/bios.h"
#include "platform/keyring.h"

// The kit keeps its window and its screen memory; the cursor lives in the
// BIOS, so whatever moved it last (a child program, DOS) is where the kit
// goes on writing.

uint8_t KitTextAttr = 7;

enum { Rows = 25, Columns = 80 };

static bool monoDisplay = false;
static uint16_t kitSegment = 0xB800;
// Window edges, 0-based and inclusive.
static uint8_t winLeft = 0, winTop = 0, winRight = Columns - 1, winBottom = Rows - 1;

static uint16_t CellOffset(uint8_t row, uint8_t column) {
    return static_cast<uint16_t>((row * Columns + column) * 2);
}

static void PokeCell(uint8_t row, uint8_t column, uint8_t ch, uint8_t attr) {
    VideoPokeCell(kitSegment, CellOffset(row, column), ch, attr);
}

static void BlankRow(uint8_t row) {
    for (uint8_t c = winLeft; c <= winRight; ++c) PokeCell(row, c, ' ', KitTextAttr);
}

// Rows below `row` move up one inside the window; the bottom row is blanked.
static void PullUpFrom(uint8_t row) {
    for (uint8_t r = row; r < winBottom; ++r) {
        for (uint8_t c = winLeft; c <= winRight; ++c) {
            uint16_t from = CellOffset(static_cast<uint8_t>(r + 1), c);
            uint16_t to = CellOffset(r, c);
            VideoPoke(kitSegment, to, VideoPeek(kitSegment, from));
            VideoPoke(kitSegment, static_cast<uint16_t>(to + 1),
                      VideoPeek(kitSegment, static_cast<uint16_t>(from + 1)));
        }
    }
    BlankRow(winBottom);
}

bool KitMonoDisplay() { return monoDisplay; }

void KitStart() {
    monoDisplay = (BiosEquipment() & 0x30) == 0x30;
    kitSegment = monoDisplay ? 0xB000 : 0xB800;
    winLeft = 0;
    winTop = 0;
    winRight = Columns - 1;
    winBottom = Rows - 1;
    KitTextAttr = 7;
}

void KitClearWindow() {
    VideoClaim();
    for (uint8_t r = winTop; r <= winBottom; ++r) BlankRow(r);
    BiosSetCursorPos(winTop, winLeft);
}

void KitSetWindow(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2) {
    // A window that does not fit on the screen is refused, the old one stays.
    if (x1 < 1 || y1 < 1 || x1 > x2 || y1 > y2 || x2 > Columns || y2 > Rows) return;
    winLeft = static_cast<uint8_t>(x1 - 1);
    winTop = static_cast<uint8_t>(y1 - 1);
    winRight = static_cast<uint8_t>(x2 - 1);
    winBottom = static_cast<uint8_t>(y2 - 1);
    BiosSetCursorPos(winTop, winLeft);
}

void KitGotoXY(uint8_t x, uint8_t y) {
    // Positions outside the window leave the cursor where it is.
    if (x < 1 || y < 1) return;
    uint16_t column = static_cast<uint16_t>(winLeft + x - 1);
    uint16_t row = static_cast<uint16_t>(winTop + y - 1);
    if (column > winRight || row > winBottom) return;
    BiosSetCursorPos(static_cast<uint8_t>(row), static_cast<uint8_t>(column));
}

void KitGotoXYAbs(uint8_t x, uint8_t y) {
    if (x < 1 || y < 1 || x > Columns || y > Rows) return;
    BiosSetCursorPos(static_cast<uint8_t>(y - 1), static_cast<uint8_t>(x - 1));
}

uint8_t KitWhereX() {
    uint8_t row, column;
    BiosGetCursorPos(row, column);
    return static_cast<uint8_t>(column - winLeft + 1);
}

uint8_t KitWhereY() {
    uint8_t row, column;
    BiosGetCursorPos(row, column);
    return static_cast<uint8_t>(row - winTop + 1);
}

void KitDeleteLine() {
    uint8_t row, column;
    BiosGetCursorPos(row, column);
    if (row < winTop || row > winBottom) return;
    PullUpFrom(row);
}

void KitWrite(const Text& s, uint8_t row, uint8_t col, uint8_t attr) {
    if (row < 1 || col < 1 || row > Rows || col > Columns) return;
    // Consecutive cells as the memory lies: a long text runs on into the
    // next row, never past the screen's last cell.
    uint16_t cell = static_cast<uint16_t>((row - 1) * Columns + (col - 1));
    for (uint16_t i = 0; i < s.len && cell < Rows * Columns; ++i, ++cell) {
        VideoPokeCell(kitSegment, static_cast<uint16_t>(cell * 2), s.c[i], attr);
    }
}

void KitWriteToggled(const Text& s, uint8_t row, uint8_t col, const uint8_t attrs[2]) {
    if (row < 1 || col < 1 || row > Rows || col > Columns) return;
    uint16_t cell = static_cast<uint16_t>((row - 1) * Columns + (col - 1));
    uint8_t which = 0;
    for (uint16_t i = 0; i < s.len && cell < Rows * Columns; ++i) {
        if (s.c[i] == 1) {
            which ^= 1;
            continue;
        }
        VideoPokeCell(kitSegment, static_cast<uint16_t>(cell * 2), s.c[i], attrs[which]);
        ++cell;
    }
}

// One row of a frame box from column left to right (0-based).
static void BoxRow(uint8_t row, uint8_t left, uint8_t right, uint8_t l, uint8_t m, uint8_t r,
                   uint8_t attr) {
    PokeCell(row, left, l, attr);
    for (uint8_t c = static_cast<uint8_t>(left + 1); c < right; ++c) PokeCell(row, c, m, attr);
    PokeCell(row, right, r, attr);
}

void KitFrameBox(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t frameAttr) {
    if (x1 < 1 || y1 < 1 || x1 >= x2 || y1 >= y2 || x2 > Columns || y2 > Rows) return;
    uint8_t left = static_cast<uint8_t>(x1 - 1), right = static_cast<uint8_t>(x2 - 1);
    BoxRow(static_cast<uint8_t>(y1 - 1), left, right, 0xD5, 0xCD, 0xB8, frameAttr);
    for (uint8_t r = y1; r < y2 - 1; ++r) {
        PokeCell(r, left, 0xB3, frameAttr);
        PokeCell(r, right, 0xB3, frameAttr);
    }
    BoxRow(static_cast<uint8_t>(y2 - 1), left, right, 0xD4, 0xCD, 0xBE, frameAttr);
}

uint8_t KitMapAttr(uint8_t attr) {
    if (!monoDisplay) return attr;
    // A monochrome adapter shows only normal, bright and reverse text.
    uint8_t mapped;
    if (attr & 0x70)
        mapped = 0x70;
    else if (attr & 0x08)
        mapped = 0x0F;
    else
        mapped = 0x07;
    return static_cast<uint8_t>(mapped | (attr & 0x80));
}

void KitSetForeground(uint8_t colour) {
    KitTextAttr = static_cast<uint8_t>((KitTextAttr & 0xF0) | (colour & 0x0F));
}

void KitSetBorder(uint8_t colour) { BiosSetBorder(colour); }

bool KitKeyWaiting() { return BiosKeyWaiting(); }

void KitPushKeys(const Text& s) {
    uint8_t n = s.len < 16 ? s.len : 16;
    for (uint8_t i = 0; i < n; ++i) RingPush(s.c[i], 0);   // a full ring drops the key
}

// The console writer works on a copy of the cursor and hands it back to the
// BIOS once, when the whole text is out.
static void ConsoleWrite(const uint8_t* p, uint16_t n, bool lineEnd) {
    static const uint8_t crlf[2] = {13, 10};
    uint8_t startRow, startColumn;
    BiosGetCursorPos(startRow, startColumn);
    uint8_t row = startRow, column = startColumn;
    // A cursor left outside the window (an absolute move) is taken in.
    if (row < winTop) row = winTop;
    if (row > winBottom) row = winBottom;
    if (column < winLeft) column = winLeft;
    if (column > winRight) column = winRight;
    uint16_t total = lineEnd ? static_cast<uint16_t>(n + 2) : n;
    for (uint16_t i = 0; i < total; ++i) {
        uint8_t ch = i < n ? p[i] : crlf[i - n];
        BiosConsoleEcho(ch);
        bool newLine = false;
        switch (ch) {
        case 7:
            BiosBeep();
            break;
        case 13:
            column = winLeft;
            break;
        case 10:
            newLine = true;
            break;
        case 8:
            if (column > winLeft) --column;
            break;
        default:
            PokeCell(row, column, ch, KitTextAttr);
            if (column < winRight) {
                ++column;
            } else {
                column = winLeft;
                newLine = true;
            }
            break;
        }
        if (newLine) {
            if (row < winBottom)
                ++row;
            else
                PullUpFrom(winTop);
        }
    }
    if (row != startRow || column != startColumn) BiosSetCursorPos(row, column);
}

static uint16_t LengthZ(const char* z) {
    uint16_t n = 0;
    while (z[n]) ++n;
    return n;
}

void KitOutChar(uint8_t ch) { ConsoleWrite(&ch, 1, false); }
void KitOut(const Text& s) { ConsoleWrite(s.c, s.len, false); }
void KitOutZ(const char* z) { ConsoleWrite(reinterpret_cast<const uint8_t*>(z), LengthZ(z), false); }
void KitOutLn(const Text& s) { ConsoleWrite(s.c, s.len, true); }
void KitOutLnZ(const char* z) { ConsoleWrite(reinterpret_cast<const uint8_t*>(z), LengthZ(z), true); }
