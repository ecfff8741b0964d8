#include "platform/host/presenter.h"
#include "platform/host/cp437.h"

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

void PresenterForget(Presenter& p) {
    p.valid = false;
    p.row = p.column = -1;
    p.style = -1;
    p.cursorOn = -1;
}

size_t PresentFrame(Presenter& p, const uint8_t* screen, bool mono, uint8_t cursorRow,
                    uint8_t cursorColumn, bool cursorOn, char* out) {
    char* o = out;
    for (int cell = 0; cell < ScreenRows * ScreenColumns; ++cell) {
        uint8_t ch = screen[cell * 2], attr = screen[cell * 2 + 1];
        if (p.valid && p.shown[cell * 2] == ch && p.shown[cell * 2 + 1] == attr) continue;
        p.shown[cell * 2] = ch;
        p.shown[cell * 2 + 1] = attr;
        int row = cell / ScreenColumns, column = cell % ScreenColumns;
        if (p.row != row || p.column != column) o = PutCursorMove(o, row, column);
        bool hidden = false;
        int16_t style = mono ? MonoStyleOf(attr, hidden) : static_cast<int16_t>(attr & 0x7F);
        if (hidden) ch = ' ';
        if (style != p.style) o = Rendition(o, p.style, style);
        p.style = style;
        o += Cp437ToUtf8(ch, o);
        // After the last column terminals differ (pending wrap): ask for a move.
        p.row = column + 1 < ScreenColumns ? static_cast<int16_t>(row) : -1;
        p.column = static_cast<int16_t>(column + 1);
    }
    p.valid = true;
    if (cursorOn && (p.row != cursorRow || p.column != cursorColumn)) {
        o = PutCursorMove(o, cursorRow, cursorColumn);
        p.row = cursorRow;
        p.column = cursorColumn;
    }
    if (p.cursorOn != static_cast<int8_t>(cursorOn)) {
        static const char show[] = "\x1b[?25h", hide[] = "\x1b[?25l";
        const char* s = cursorOn ? show : hide;
        for (int i = 0; i < 6; ++i) *o++ = s[i];
        p.cursorOn = cursorOn;
    }
    return static_cast<size_t>(o - out);
}
