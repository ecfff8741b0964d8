#include "screen/furniture.h"
#include "platform/chars.h"
#include "platform/kit.h"
#include "screen/cells.h"

// --- text functions ---------------------------------------------------------

Text SquashBlanks(const Text& text) {
    Text r;
    r.len = 0;
    for (uint16_t i = 0; i < text.len; ++i)
        if (text.c[i] > ' ') r.c[r.len++] = text.c[i];
    return r;
}

Text UpperText(const Text& text) {
    Text r = text;
    for (uint16_t i = 0; i < r.len; ++i)
        r.c[i] = UpperAscii(r.c[i]);
    return r;
}

Text TrimField(const Text& text) {
    Text r = text;
    while (r.len > 0 && (r.c[r.len - 1] == ' ' || r.c[r.len - 1] == '_')) --r.len;
    return r;
}

Text Replicate(uint8_t ch, uint8_t n) {
    Text r;
    FillBytes(r.c, ch, n);
    r.len = n;
    return r;
}

Text PadTo(const Text& text, int16_t width) {
    if (width <= 0) return Replicate(' ', 0);
    if (width > TextMax) width = TextMax;
    if (text.len >= width) return TextLeft(text, static_cast<uint8_t>(width));
    Text r = text;
    FillBytes(r.c + r.len, ' ', static_cast<uint16_t>(width - r.len));
    r.len = static_cast<uint8_t>(width);
    return r;
}

// Only trailing blanks are redistributed, the odd one to the left. Leading
// blanks count as part of the text; an empty or all-blank text comes back as
// it went in.
Text CentreText(const Text& text) {
    uint8_t last = text.len;
    while (last > 0 && text.c[last - 1] == ' ') --last;
    uint8_t b = static_cast<uint8_t>(text.len - last);
    uint8_t left = static_cast<uint8_t>((b + 1) / 2);
    Text r = Replicate(' ', text.len);
    CopyBytes(r.c + left, text.c, last);
    return r;
}

// --- drawing -----------------------------------------------------------------

// One line of a frame: left, innerWidth fills, right.
static void FrameRow(int16_t row, int16_t column, uint8_t left, uint8_t fill, uint8_t right,
                     uint8_t innerWidth) {
    Text line;
    line.len = static_cast<uint8_t>(innerWidth < TextMax - 1 ? innerWidth + 2 : TextMax);
    FillBytes(line.c, fill, line.len);
    line.c[0] = left;
    line.c[line.len - 1] = right;
    PutText(line, static_cast<uint8_t>(row), static_cast<uint8_t>(column), ColourNormal);
}

void DrawFrame(int16_t row, int16_t column, int16_t innerHeight, uint8_t innerWidth) {
    FrameRow(row, column, 0xDA, 0xC4, 0xBF, innerWidth);
    int16_t i = 1;
    for (; i <= innerHeight; ++i)
        FrameRow(static_cast<int16_t>(row + i), column, 0xB3, ' ', 0xB3, innerWidth);
    FrameRow(static_cast<int16_t>(row + i), column, 0xC0, 0xC4, 0xD9, innerWidth);
}

void BoxedText(const Text& text, int16_t row, int16_t column) {
    DrawFrame(row, column, 1, static_cast<uint8_t>(text.len + 2));
    PutText(text, static_cast<uint8_t>(row + 1), static_cast<uint8_t>(column + 2), ColourHighlight);
}

enum { StatusWidth = 68 };

void ShowStatus(const Text& text) {
    // Attributes are raw on purpose: the status line looks the same on
    // either kind of screen. A prompt is cut at 68 visible characters so the
    // product name at column 72 survives.
    static const uint8_t toggles[2] = {3, 14};
    Text shown;
    shown.len = 0;
    uint8_t visible = 0;
    for (uint16_t i = 0; i < text.len; ++i) {
        if (text.c[i] != 1) {
            if (visible == StatusWidth) break;
            ++visible;
        }
        shown.c[shown.len++] = text.c[i];
    }
    KitWriteToggled(shown, 1, 1, toggles);
    if (visible < StatusWidth)
        KitWrite(Replicate(' ', static_cast<uint8_t>(StatusWidth - visible)), 1,
                 static_cast<uint8_t>(visible + 1), 7);
}

void ShowStatusZ(const char* text) { ShowStatus(TextOf(text)); }

void DrawPageHeader(const char* title) {
    KitClearWindow();
    HideCursor();
    PutTextZ("Vantrell", 0, 72, 7);
    PutTextZ("1.70/Install", 1, 68, 7);
    DrawFrame(2, 0, 20, 78);
    PutTextZ(title, 2, 1, ColourNormal);
}

void DrawProgressBox(const char* title) {
    DrawFrame(12, 10, 4, 59);
    PutTextZ("0%           25%           50%           75%         100%", 14, ProgressColumn,
             ColourNormal);
    Text bar;
    bar.len = 0;
    TextAddChar(bar, 0xFE);
    for (uint8_t mark = 0; mark < 4; ++mark) {
        for (uint8_t i = 0; i < 13; ++i) TextAddChar(bar, 0xF9);
        TextAddChar(bar, 0xFE);
    }
    PutText(bar, ProgressRow, ProgressColumn, ColourHighlight);
    PutTextZ(title, 12, 11, ColourNormal);
}

void SetProgress(uint8_t n) {
    // Never beyond the bar, whatever the caller computed.
    if (n > ProgressCells) n = ProgressCells;
    PaintRun(n, ProgressRow, ProgressColumn, ColourField);
}

// Exact floor(done x 57 / total) without a 64-bit product: the product is
// built bit by bit of 57 (binary 111001) as a quotient and a remainder below
// total. For done < total every step stays below 2^32.
uint8_t GaugeCells(int32_t done, int32_t total) {
    if (total <= 0 || done <= 0) return 0;
    if (done >= total) return ProgressCells;
    uint32_t d = static_cast<uint32_t>(done), t = static_cast<uint32_t>(total);
    uint32_t q = 0, r = d;   // q x t + r = k x d, starting with k = 1
    static const uint8_t steps[5] = {1, 1, 0, 0, 1};   // the bits of 57 after the leading one
    for (uint8_t i = 0; i < 5; ++i) {
        q *= 2;
        r *= 2;
        if (r >= t) { r -= t; ++q; }
        if (steps[i]) {
            r += d;
            if (r >= t) { r -= t; ++q; }
        }
    }
    return static_cast<uint8_t>(q);
}
