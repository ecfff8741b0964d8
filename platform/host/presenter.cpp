#include "platform/host/presenter.h"
#include "platform/host/cp437.h"
#include <string.h>

namespace {

// PC colour order to ANSI: red and blue swap places.
const uint8_t AnsiOrder[8] = {0, 4, 2, 6, 1, 5, 3, 7};

enum { MonoStyle = 0x100, MonoBold = 1, MonoUnderline = 2, MonoReverse = 4 };

char* Csi(char* o) {
    *o++ = '\x1b';
    *o++ = '[';
    return o;
}

// The monochrome adapter's rules: x0h/x8h on black is invisible, 7 on 0 is
// reverse, foreground 1 underlines, bit 3 is bright.
int16_t MonoStyleOf(uint8_t attr, bool& hidden) {
    hidden = (attr & 0x77) == 0;
    if (hidden) return MonoStyle;
    if ((attr & 0x77) == 0x70) return MonoStyle | MonoReverse;
    int16_t s = MonoStyle;
    if (attr & 0x08) s |= MonoBold;
    if ((attr & 0x07) == 1) s |= MonoUnderline;
    return s;
}

char* Rendition(char* o, int16_t from, int16_t to) {
    o = Csi(o);
    if (to & MonoStyle) {
        *o++ = '0';
        if (to & MonoBold) *o++ = ';', *o++ = '1';
        if (to & MonoUnderline) *o++ = ';', *o++ = '4';
        if (to & MonoReverse) *o++ = ';', *o++ = '7';
    } else {
        unsigned fg = AnsiOrder[to & 7] + (to & 8 ? 90 : 30);
        unsigned bg = AnsiOrder[(to >> 4) & 7] + 40;
        bool known = from >= 0 && !(from & MonoStyle);
        bool fgChanged = !known || (from & 0x0F) != (to & 0x0F);
        bool bgChanged = !known || (from & 0x70) != (to & 0x70);
        if (!known) *o++ = '0', *o++ = ';';
        if (fgChanged) o = PutDecimal(o, fg);
        if (fgChanged && bgChanged) *o++ = ';';
        if (bgChanged) o = PutDecimal(o, bg);
    }
    *o++ = 'm';
    return o;
}

// How the terminal draws a cell: the rendition above, the glyph's byte below
// (hidden monochrome cells show as blanks).
int LookOf(const uint8_t* cell, bool mono) {
    if (!mono) return (cell[1] & 0x7F) << 8 | cell[0];
    bool hidden;
    int16_t style = MonoStyleOf(cell[1], hidden);
    return style << 8 | (hidden ? ' ' : cell[0]);
}

// A blank in the plain rendition is the one cell an erase draws exactly:
// erased cells get the current background and nothing else (tmux gives them
// the default foreground, screen without bce not even the background), so
// colour blanks are always written.
const int PlainBlank = MonoStyle << 8 | ' ';

bool Same(const Presenter& p, const uint8_t* screen, int cell) {
    return p.valid && p.shown[cell * 2] == screen[cell * 2] &&
           p.shown[cell * 2 + 1] == screen[cell * 2 + 1];
}

// CSI n C (right), CSI n X (erase); the count is left out when it is one.
char* PutCount(char* o, int count, char final) {
    o = Csi(o);
    if (count > 1) o = PutDecimal(o, static_cast<unsigned>(count));
    *o++ = final;
    return o;
}

int CountLength(int count) { return count < 2 ? 3 : count < 10 ? 4 : 5; }

// Further along the cursor's row: up to three cells between written once
// more when they are ASCII in the current rendition (a byte each, shorter than
// any step), else a step right. Anywhere else: an absolute move.
char* MoveTo(Presenter& p, const uint8_t* screen, bool mono, int row, int column, char* o) {
    int gap = column - p.column;
    bool along = p.row == row && gap > 0;
    p.row = static_cast<int16_t>(row);
    p.column = static_cast<int16_t>(column);
    if (!along) return PutCursorMove(o, row, column);
    const uint8_t* between = screen + (row * ScreenColumns + column - gap) * 2;
    int i = 0;
    while (gap <= 3 && i < gap) {
        int look = LookOf(between + i * 2, mono);
        uint8_t glyph = static_cast<uint8_t>(look);
        // The DEC set draws 5Fh-7Eh as lines and symbols.
        if (look >> 8 != p.style || glyph < ' ' || glyph > (p.graphics ? '^' : '~')) break;
        o[i++] = static_cast<char>(glyph);
    }
    return i == gap ? o + gap : PutCount(o, gap, 'C');
}

// From a changed plain blank at the cursor on: its run of plain blanks is
// erased up to its last changed cell (ECH, a step past it to follow), or to
// the end of the row (EL), when more cells change than that costs. Returns
// the cells erased; the cursor stays.
int Erase(Presenter& p, const uint8_t* screen, bool mono, int cell, char*& o) {
    int rowEnd = (cell / ScreenColumns + 1) * ScreenColumns;
    int end = cell, last = cell, changed = 0;
    for (; end < rowEnd && LookOf(screen + end * 2, mono) == PlainBlank; ++end)
        if (!Same(p, screen, end)) last = end, ++changed;
    int count = end == rowEnd ? rowEnd - cell : last - cell + 1;
    if (changed <= (end == rowEnd ? 3 : 2 * CountLength(count))) return 0;
    if (p.style != MonoStyle) o = Rendition(o, p.style, MonoStyle);
    p.style = MonoStyle;
    o = PutCount(o, end == rowEnd ? 1 : count, end == rowEnd ? 'K' : 'X');
    memcpy(p.shown + cell * 2, screen + cell * 2, static_cast<size_t>(count) * 2);
    return count;
}

}  // namespace

char* PutDecimal(char* o, unsigned v) {
    if (v >= 10) o = PutDecimal(o, v / 10);
    *o++ = static_cast<char>('0' + v % 10);
    return o;
}

char* PutCursorMove(char* o, int row, int column) {
    o = Csi(o);
    o = PutDecimal(o, static_cast<unsigned>(row + 1));
    if (column > 0) {
        *o++ = ';';
        o = PutDecimal(o, static_cast<unsigned>(column + 1));
    }
    *o++ = 'H';
    return o;
}

// ESC ( 0 and ESC ( B switch G0 between the DEC set and ASCII, as VT100s do.
char* PutGlyph(Presenter& p, uint8_t ch, char* o) {
    if (p.charset == CharsetUtf8) return o + Cp437ToUtf8(ch, o);
    const uint8_t g = Cp437SevenBit(ch, p.charset == CharsetDec);
    const int8_t graphics = g >> 7;
    if (graphics != p.graphics && (graphics || g > '^')) {
        *o++ = '\x1b';
        *o++ = '(';
        *o++ = graphics ? '0' : 'B';
        p.graphics = graphics;
    }
    *o++ = static_cast<char>(g & 0x7F);
    return o;
}

void PresenterForget(Presenter& p) {
    p.graphics = p.charset == CharsetDec ? -1 : 0;   // only the DEC charset switches sets
    p.valid = false;
    p.row = p.column = -1;
    p.style = -1;
    p.cursorOn = -1;
}

size_t PresentFrame(Presenter& p, const uint8_t* screen, bool mono, uint8_t cursorRow,
                    uint8_t cursorColumn, bool cursorOn, char* out) {
    char* o = out;
    for (int cell = 0; cell < ScreenRows * ScreenColumns; ++cell) {
        if (Same(p, screen, cell)) continue;
        int row = cell / ScreenColumns, column = cell % ScreenColumns;
        if (p.row != row || p.column != column) o = MoveTo(p, screen, mono, row, column, o);
        int look = LookOf(screen + cell * 2, mono);
        int erased = look == PlainBlank ? Erase(p, screen, mono, cell, o) : 0;
        if (erased) {
            cell += erased - 1;
            continue;
        }
        p.shown[cell * 2] = screen[cell * 2];
        p.shown[cell * 2 + 1] = screen[cell * 2 + 1];
        int16_t style = static_cast<int16_t>(look >> 8);
        if (style != p.style) o = Rendition(o, p.style, style);
        p.style = style;
        o = PutGlyph(p, static_cast<uint8_t>(look), o);
        // After the last column terminals differ (pending wrap): ask for a move.
        p.row = column + 1 < ScreenColumns ? static_cast<int16_t>(row) : -1;
        p.column = static_cast<int16_t>(column + 1);
    }
    p.valid = true;
    if (cursorOn && (p.row != cursorRow || p.column != cursorColumn))
        o = MoveTo(p, screen, mono, cursorRow, cursorColumn, o);
    if (p.cursorOn != static_cast<int8_t>(cursorOn)) {
        static const char show[] = "\x1b[?25h", hide[] = "\x1b[?25l";
        const char* s = cursorOn ? show : hide;
        for (int i = 0; i < 6; ++i) *o++ = s[i];
        p.cursorOn = cursorOn;
    }
    return static_cast<size_t>(o - out);
}
