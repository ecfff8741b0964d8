// Code page 437, the PC's hardware character set, as Unicode glyphs.
#pragma once
#include <stdint.h>

// The glyph the PC shows for a byte; the control range shows its symbols
// (01h is U+263A) and 00h shows as a blank, like the hardware.
uint16_t Cp437Unicode(uint8_t ch);
// The glyph as UTF-8 (one to three bytes); returns the count.
uint8_t Cp437ToUtf8(uint8_t ch, char* out);
// The byte whose glyph is the code point, or -1 when code page 437 has none.
int16_t Cp437FromUnicode(uint32_t cp);
// The glyph in seven bits, for a terminal whose locale is not UTF-8: ASCII
// (box lines as + - |, blocks as #), or with dec, for a terminal with the DEC
// special graphics set, that set's letter with bit 7 set for lines and corners.
uint8_t Cp437SevenBit(uint8_t ch, bool dec);
