/*
 * Builds, compares and converts texts held in fixed storage, over plain byte loops. Appending goes
 * through TextAddChar, whose check stops the length byte from wrapping past 255. The length alone
 * marks the end: bytes beyond it are unset, and a NUL may stand inside a text.
 */
#include "platform/text.h"

// Copies upwards, so overlapping ranges work only when the target lies below the source.
void CopyBytes(void* to, const void* from, uint16_t n) {
    uint8_t* d = static_cast<uint8_t*>(to);
    const uint8_t* s = static_cast<const uint8_t*>(from);
    for (uint16_t i = 0; i < n; ++i) d[i] = s[i];
}

void FillBytes(void* to, uint8_t value, uint16_t n) {
    uint8_t* d = static_cast<uint8_t*>(to);
    for (uint16_t i = 0; i < n; ++i) d[i] = value;
}

void XorBytes(uint8_t* p, uint8_t key, int32_t n) {
    // may_alias permits reading the bytes as words despite the strict aliasing rule.
    typedef unsigned long __attribute__((may_alias)) Word;
    // All ones divided by 255 is 01h in each byte; key 5Ah makes it 5A5A...5Ah.
    const Word wide = static_cast<Word>(-1) / 255 * key;   // key in every byte
    int32_t i = 0;
    if ((reinterpret_cast<uintptr_t>(p) & (sizeof(Word) - 1)) == 0)
        for (; i + static_cast<int32_t>(sizeof(Word)) <= n; i += static_cast<int32_t>(sizeof(Word)))
            *reinterpret_cast<Word*>(p + i) ^= wide;
    // Takes the rest, or everything when p is unaligned: with 8-byte words, 13 aligned bytes are
    // one word and five single steps.
    for (; i < n; ++i) p[i] ^= key;
}

void TextSetZ(Text& t, const char* z) {
    t.len = 0;
    TextAddZ(t, z);
}

Text TextOf(const char* z) {
    Text t;
    TextSetZ(t, z);
    return t;
}

Text TextOfBytes(const uint8_t* p, uint16_t n) {
    Text t;
    // Clamped before the cast, which would turn 300 into 44.
    if (n > TextMax) n = TextMax;
    CopyBytes(t.c, p, n);
    t.len = static_cast<uint8_t>(n);
    return t;
}

void TextAddChar(Text& t, uint8_t ch) {
    if (t.len < TextMax) t.c[t.len++] = ch;
}

void TextAdd(Text& t, const Text& more) {
    for (uint16_t i = 0; i < more.len; ++i) TextAddChar(t, more.c[i]);
}

void TextAddZ(Text& t, const char* z) {
    while (*z) TextAddChar(t, static_cast<uint8_t>(*z++));
}

void TextAddLong(Text& t, int32_t value) {
    char digits[12];
    uint8_t n = 0;
    // Work in unsigned so the most negative value has a magnitude too.
    uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
    // Digits come lowest first and are added in reverse; the body runs once even for 0, giving
    // "0".
    do {
        digits[n++] = static_cast<char>('0' + magnitude % 10u);
        magnitude /= 10u;
    } while (magnitude != 0);
    if (value < 0) TextAddChar(t, '-');
    while (n > 0) TextAddChar(t, static_cast<uint8_t>(digits[--n]));
}

bool TextIsZ(const Text& t, const char* z) {
    uint16_t i = 0;
    for (; z[i]; ++i)
        if (i >= t.len || t.c[i] != static_cast<uint8_t>(z[i])) return false;
    // Rejects a longer text: "ABC" against "AB" stops with i = 2, not 3.
    return i == t.len;
}

int16_t TextFind(const Text& hay, const char* needle) {
    uint16_t n = 0;
    while (needle[n]) ++n;
    // An empty needle is found at 0, even in an empty text.
    if (n == 0) return 0;
    for (uint16_t i = 0; i + n <= hay.len; ++i) {
        uint16_t k = 0;
        while (k < n && hay.c[i + k] == static_cast<uint8_t>(needle[k])) ++k;
        if (k == n) return static_cast<int16_t>(i);
    }
    return -1;
}

Text TextLeft(const Text& t, uint8_t n) {
    Text r = t;
    if (r.len > n) r.len = n;
    return r;
}

void TextToZ(const Text& t, char* out) {
    // At most 254 characters and the NUL are written; a 255th is lost.
    uint16_t n = t.len > 254 ? 254 : t.len;
    CopyBytes(out, t.c, n);
    out[n] = 0;
}

bool TextToName(const Text& t, char* out) {
    // Emptied first, so each refusal below leaves an empty string.
    out[0] = 0;
    if (t.len > 254) return false;
    for (uint16_t i = 0; i < t.len; ++i)
        if (t.c[i] < 0x20) return false;
    TextToZ(t, out);
    return true;
}
