// Keys as one-byte KeyCodes and the one-line field editor.
#pragma once
#include <stdint.h>
#include "platform/text.h"

// Codes from 187 up are 128 plus the scan code. F1 to F10 must stay consecutive, because
// EndsEditing tests them as a range.
enum {
    KeyCtrlC = 3,
    KeyBackspace = 8,
    KeyEnter = 13,
    KeyCtrlN = 14,
    KeyCtrlY = 25,
    KeyEsc = 27,
    KeyF1 = 187,
    KeyF10 = 196,
    KeyHome = 199,
    KeyUp = 200,
    KeyPgUp = 201,
    KeyLeft = 203,
    KeyRight = 205,
    KeyEnd = 207,
    KeyDown = 208,
    KeyPgDn = 209,
    KeyIns = 210,
    KeyDel = 211,
};

uint8_t ReadKey();
// Returns only on an ending key, which key then holds; Esc is handed back like the others.
void EditField(Text& text, uint8_t width, uint8_t row, uint8_t column, uint8_t finalColour,
               uint8_t& key);
void DiscardTypeahead();
void WaitForAnyKey();
