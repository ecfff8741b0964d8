/*
 * Reads keys from the DOS console as single bytes and edits one line of text directly in the
 * screen cells. EditField takes its keys from ReadKey, so a cancel can come in the middle of
 * editing. While it runs, the cells are the only store of the edited text; the caller's variable
 * is filled once an ending key arrives. The functions that throw keys away also use ReadKey, so a
 * Ctrl+C among those keys still cancels.
 */
#include "screen/keys.h"
#include "driver/state.h"
#include "platform/dos.h"
#include "platform/kit.h"
#include "screen/cells.h"
#include "screen/furniture.h"

// At a key a break (Ctrl+Break, or Ctrl+C read as a key) is a cancel.
uint8_t ReadKey() {
    uint8_t key = DosReadConsole();
    if (key == 0) {
        const uint8_t scan = DosReadConsole();
        // Extended keys arrive as a zero byte and then a scan code: F1 sends 59 and becomes 128 +
        // 59 = 187. Scan codes from 128 up become 0, which EditField ignores.
        key = scan < 128 ? static_cast<uint8_t>(128 + scan) : 0;
    }
    if (key == KeyCtrlC) CancelInstall();
    CancelOnBreak();
    return key;
}

static bool EndsEditing(uint8_t key) {
    switch (key) {
    case KeyEnter:
    case KeyCtrlN:
    case KeyCtrlY:
    case KeyEsc:
    case KeyUp:
    case KeyPgUp:
    case KeyDown:
    case KeyPgDn:
        return true;
    default:
        return key >= KeyF1 && key <= KeyF10;
    }
}

// The text under edit lives in the cells; field position i is 0-based.
struct Field {
    uint8_t row, column;
    int16_t width;
};

static uint8_t FieldAt(const Field& f, int16_t i) {
    return CellChar(f.row, static_cast<int16_t>(f.column + i));
}

static void FieldSet(const Field& f, int16_t i, uint8_t ch) {
    PutChar(ch, f.row, static_cast<uint8_t>(f.column + i), ColourField);
}

static Text FieldText(const Field& f) {
    Text t;
    t.len = static_cast<uint8_t>(f.width);
    for (int16_t i = 0; i < f.width; ++i) t.c[i] = FieldAt(f, i);
    return t;
}

// The text passed in is not shown: editing starts from what the cells already hold, and the result
// is the full width, blanks included.
void EditField(Text& text, uint8_t width, uint8_t row, uint8_t column, uint8_t finalColour,
               uint8_t& key) {
    const Field f = {row, column, width};
    const int16_t w = width;
    // Runs from 0 to w. Overwriting the last cell leaves it at w, one past the field, where
    // another character only beeps; in a field of 3 cells that is the fourth.
    int16_t p = 0;
    // Ins turns this on and is not a toggle: Left, Right and Del turn it off.
    bool insertMode = false;

    PaintRun(width, row, column, ColourField);
    KitGotoXY(static_cast<uint8_t>(column + 1), static_cast<uint8_t>(row + 1));
    ShowCursor();

    uint8_t k;
    for (;;) {
        k = ReadKey();
        if (EndsEditing(k)) break;
        int16_t before = p;
        switch (k) {
        case KeyHome:
            p = 0;
            break;
        case KeyEnd:
            p = TrimField(FieldText(f)).len;
            if (p >= w) p = static_cast<int16_t>(w - 1);
            if (p < 0) p = 0;
            break;
        case KeyLeft:
            insertMode = false;
            if (p > 0) --p;
            break;
        case KeyRight:
            insertMode = false;
            if (p < w - 1) ++p;
            break;
        case KeyBackspace:
            // On the last cell a character there is rubbed out in place.
            if (p == w - 1 && FieldAt(f, p) != ' ') {
                FieldSet(f, p, ' ');
            } else if (p > 0) {
                --p;
                FieldSet(f, p, ' ');
            }
            break;
        case KeyIns:
            insertMode = true;
            break;
        case KeyDel:
            insertMode = false;
            if (p < w) {
                for (int16_t i = p; i < w - 1; ++i)
                    FieldSet(f, i, FieldAt(f, static_cast<int16_t>(i + 1)));
                FieldSet(f, static_cast<int16_t>(w - 1), ' ');
            }
            break;
        default:
            if (k < 32 || k > 126) break;
            if (p >= w) {
                KitOutChar(7);
            } else if (!insertMode) {
                FieldSet(f, p, k);
                ++p;
            } else {
                // Insert only while the last cell has room to lose.
                uint8_t last = FieldAt(f, static_cast<int16_t>(w - 1));
                // An underscore counts as room too. Without room the key is dropped silently; the
                // break leaves the switch, not the loop.
                if (last != ' ' && last != '_') break;
                // Goes from right to left so that each cell is copied before it is overwritten.
                for (int16_t i = static_cast<int16_t>(w - 1); i > p; --i)
                    FieldSet(f, i, FieldAt(f, static_cast<int16_t>(i - 1)));
                FieldSet(f, p, k);
                if (p < w - 1) ++p;
            }
            break;
        }
        if (p != before)
            KitGotoXY(static_cast<uint8_t>(column + p + 1), static_cast<uint8_t>(row + 1));
    }

    text = FieldText(f);
    key = k;
    PaintRun(width, row, column, finalColour);
    HideCursor();
}

void DiscardTypeahead() {
    while (KitKeyWaiting()) ReadKey();
}

// The loop only polls, so the key that ends the wait is thrown away with the rest.
void WaitForAnyKey() {
    while (!KitKeyWaiting()) {
    }
    DiscardTypeahead();
}
