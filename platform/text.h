// The short string every text of the installer uses: a length byte and up to
// 255 characters (code page 437 bytes). Helpers are few and never allocate.
#pragma once
#include <stdint.h>
#include <stddef.h>

struct Text {
    uint8_t len;
    uint8_t c[255];  // c[0] is the first character
};

enum { TextMax = 255 };

// Builders. Everything truncates at 255 characters.
Text TextOf(const char* z);                       // from a NUL-terminated literal
Text TextOfBytes(const uint8_t* p, uint16_t n);
void TextSetZ(Text& t, const char* z);
void TextAdd(Text& t, const Text& more);
void TextAddZ(Text& t, const char* z);
void TextAddChar(Text& t, uint8_t ch);
void TextAddLong(Text& t, int32_t value);         // decimal, no leading blanks or zeros

// Queries.
bool TextIsZ(const Text& t, const char* z);       // exact, case-sensitive
int16_t TextFind(const Text& hay, const char* needle);   // 0-based index or -1
Text TextLeft(const Text& t, uint8_t n);          // first n characters (or all)

// Hand a text to an operating-system call: NUL appended, so at most 254
// characters survive (out must hold 256 bytes).
void TextToZ(const Text& t, char* out);
// The same for a name: false (out empty) when DOS could not be handed it
// whole, since it would end the name at a NUL and refuses other control
// characters: a byte below 20h, or more than 254 characters.
bool TextToName(const Text& t, char* out);

// Freestanding byte helpers for the core (no libc there).
void CopyBytes(void* to, const void* from, uint16_t n);
void FillBytes(void* to, uint8_t value, uint16_t n);
// Each byte XORed with key, a machine word at a time where it can.
void XorBytes(uint8_t* p, uint8_t key, int32_t n);
