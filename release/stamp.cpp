#include "release/stamp.h"
#include "platform/chars.h"

int16_t HexDigit(uint8_t c) {
    if (c > '9') {
        return static_cast<int16_t>(UpperAscii(c) - 55);
    }
    return static_cast<int16_t>(c - 48);
}

int32_t HexToLong(const Text& text) {
    // Unsigned so that a long text wraps instead of overflowing.
    uint32_t v = 0;
    for (uint16_t i = 0; i < text.len; ++i)
        v = v * 16u + static_cast<uint32_t>(static_cast<int32_t>(HexDigit(text.c[i])));
    return static_cast<int32_t>(v);
}

uint16_t HexToWord(const Text& text) {
    uint16_t v = 0;
    for (uint16_t i = 0; i < text.len; ++i)
        v = static_cast<uint16_t>(v * 16u + static_cast<uint16_t>(HexDigit(text.c[i])));
    return v;
}

// A size past 2 GB reads negative; what lies below it wraps as 32-bit
// arithmetic does rather than overflowing.
static int32_t Below(int32_t size, int32_t distance) {
    return static_cast<int32_t>(static_cast<uint32_t>(size) - static_cast<uint32_t>(distance));
}

// Text positions are 1-based, as the stamp's fields are laid out.
static Text StampField(const uint8_t* stamp, uint8_t from, uint8_t length) {
    return TextOfBytes(stamp + from - 1, length);
}

int32_t StampCovered(const uint8_t* stamp, int32_t archiveSize) {
    const int32_t covered = HexToLong(StampField(stamp, 6, 5)) - 2;
    if (covered < Below(archiveSize, StampWindow) || covered > archiveSize) return archiveSize;
    return covered;
}

uint16_t StampLane(const uint8_t* stamp, uint8_t lane) {
    return HexToWord(StampField(stamp, static_cast<uint8_t>(11 + 4 * lane), 4));
}
