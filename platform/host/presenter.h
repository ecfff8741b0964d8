// The diff renderer: turns the screen memory into the bytes that bring a
// terminal from what it is known to show (the shadow, shown[]) to what the
// memory holds. It relies only on what VT100-style terminals share: CUP and
// CUF moves, SGR 0/1/4/7 with the 16 ANSI colours, and on monochrome screens
// EL and ECH in the plain rendition; never on the wrap after the last column,
// nor on the colours of erased cells (tmux gives them the default foreground).
#pragma once
#include <stddef.h>
#include <stdint.h>

#include "platform/host/video.h"   // the screen memory's format

enum {
    // Worst case per cell: a cursor move, a full attribute and a 3-byte glyph
    // (or a switch of character set and a byte).
    FrameMax = ScreenRows * ScreenColumns * 22 + 32,
};

// How glyphs go out: UTF-8, or seven bits with lines through the DEC special
// graphics set, or seven bits of plain ASCII.
enum Charset : uint8_t { CharsetUtf8, CharsetDec, CharsetAscii };

struct Presenter {
    uint8_t shown[ScreenBytes];   // what the terminal shows, as cells
    bool valid;                   // false: shown[] means nothing, paint every cell
    int16_t row, column;          // the terminal's cursor, -1 when unknown
    int16_t style;                // the terminal's current rendition, -1 when unknown
    int8_t cursorOn;              // -1 when unknown
    Charset charset;              // kept by PresenterForget
    int8_t graphics;              // G0 is the DEC set: 1, ASCII: 0, unknown: -1
};

// Small writers the terminal's own sequences share: a decimal number, a
// cursor move to a 0-based row and column, and a glyph in the charset.
char* PutDecimal(char* out, unsigned value);
char* PutCursorMove(char* out, int row, int column);
char* PutGlyph(Presenter& p, uint8_t ch, char* out);

// The terminal was cleared or left in a state we cannot know.
void PresenterForget(Presenter& p);
// Appends at most FrameMax bytes to out and returns the count. Colour screens
// use the 16 ANSI colours; the blink bit is not shown (the background keeps
// its colour). Monochrome screens use bold, underline and reverse only.
size_t PresentFrame(Presenter& p, const uint8_t* screen, bool mono, uint8_t cursorRow,
                    uint8_t cursorColumn, bool cursorOn, char* out);
