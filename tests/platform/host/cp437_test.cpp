/*
 * Checks the code page 437 tables in both directions: each byte from 1 to 255 goes to UTF-8, is
 * decoded by a separate decoder here, and must map back to the same byte. A second test pins
 * chosen glyphs to fixed code points, since a round trip alone would also pass with two entries
 * swapped.
 */
#include <gtest/gtest.h>
#include <set>
#include <string>
#include "platform/host/cp437.h"

namespace {

std::string Utf8(uint8_t ch) {
    char out[3];
    return std::string(out, Cp437ToUtf8(ch, out));
}

// Decodes one UTF-8 character independently of the code under test.
uint32_t CodePoint(const std::string& s) {
    // The cast keeps bytes from 80h up from turning negative where char is signed.
    auto b = [&](size_t i) { return static_cast<uint8_t>(s[i]); };
    if (s.size() == 1) return b(0);
    if (s.size() == 2) return (b(0) & 0x1Fu) << 6 | (b(1) & 0x3Fu);
    return (b(0) & 0x0Fu) << 12 | (b(1) & 0x3Fu) << 6 | (b(2) & 0x3Fu);
}

TEST(Cp437, EveryByteRoundTrips) {
    std::set<uint32_t> seen;
    for (int b = 1; b < 256; ++b) {
        std::string u = Utf8(static_cast<uint8_t>(b));
        uint32_t cp = CodePoint(u);
        EXPECT_EQ(cp, Cp437Unicode(static_cast<uint8_t>(b))) << b;
        EXPECT_EQ(Cp437FromUnicode(cp), b) << b;
        EXPECT_TRUE(seen.insert(cp).second) << "two bytes share U+" << std::hex << cp;
    }
    // NUL shows as a blank, as on the hardware; the blank itself is byte 20h.
    EXPECT_EQ(Utf8(0), " ");
    EXPECT_EQ(Cp437FromUnicode(' '), ' ');
    // The euro sign is not in code page 437, and -1 cannot be mistaken for a byte.
    EXPECT_EQ(Cp437FromUnicode(0x20AC), -1);
}

TEST(Cp437, GlyphsThePagesUse) {
    const struct { uint8_t b; uint16_t cp; } table[] = {
        {0xDA, 0x250C}, {0xBF, 0x2510}, {0xC0, 0x2514}, {0xD9, 0x2518}, {0xC4, 0x2500},
        {0xB3, 0x2502}, {0xD5, 0x2552}, {0xB8, 0x2555}, {0xD4, 0x2558}, {0xBE, 0x255B},
        {0xCD, 0x2550}, {0xFE, 0x25A0}, {0xF9, 0x2219}, {0xFA, 0x00B7}, {0xDB, 0x2588},
        {0xB0, 0x2591}, {0xB1, 0x2592}, {0xB2, 0x2593}, {0x01, 0x263A}, {0x7F, 0x2302},
        {0xFF, 0x00A0}, {0x41, 'A'}, {0x80, 0x00C7}, {0xE1, 0x00DF},
    };
    for (const auto& t : table) EXPECT_EQ(Cp437Unicode(t.b), t.cp) << int(t.b);
    EXPECT_EQ(Utf8(0xC4), "\xe2\x94\x80");
    EXPECT_EQ(Utf8(0x82), "\xc3\xa9");
}

}  // namespace
