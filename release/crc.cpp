#include "release/crc.h"

// CRC-16/CCITT, polynomial 1021h, most significant bit first: the table is
// worked out on first use (512 bytes less in the program file).
uint16_t CrcTable[256];

void MakeCrcTable() {
    if (CrcTable[1]) return;
    for (uint16_t i = 0; i < 256; ++i) {
        uint16_t c = static_cast<uint16_t>(i << 8);
        for (uint8_t bit = 0; bit < 8; ++bit) c = static_cast<uint16_t>(c & 0x8000 ? (c << 1) ^ 0x1021 : c << 1);
        CrcTable[i] = c;
    }
}

uint16_t CrcStep(uint16_t accumulator, uint8_t byte) {
    MakeCrcTable();
    return static_cast<uint16_t>((accumulator << 8) ^ CrcTable[((accumulator >> 8) ^ byte) & 0xFF]);
}

uint16_t LaneBlock(uint16_t value, uint8_t skip, uint16_t mask, const uint8_t* block, uint16_t n) {
    uint16_t acc = value;
    // The position counter is 8 bits wide: p mod 256 comes for free.
    uint8_t p = 0;
    for (uint16_t i = 0; i < n; ++i) {
        ++p;
        if (p != skip) acc = CrcStep(acc, block[i]);
    }
    return static_cast<uint16_t>(acc ^ mask);
}

void LanesBlock(uint16_t lanes[4], const uint8_t skips[4], const uint16_t masks[4],
                const uint8_t* block, uint16_t n) {
    MakeCrcTable();
    uint16_t a = lanes[0], b = lanes[1], c = lanes[2], d = lanes[3];
    uint8_t p = 0;
    for (uint16_t i = 0; i < n; ++i) {
        const uint8_t byte = block[i];
        ++p;
        if (p != skips[0]) a = static_cast<uint16_t>((a << 8) ^ CrcTable[(a >> 8) ^ byte]);
        if (p != skips[1]) b = static_cast<uint16_t>((b << 8) ^ CrcTable[(b >> 8) ^ byte]);
        if (p != skips[2]) c = static_cast<uint16_t>((c << 8) ^ CrcTable[(c >> 8) ^ byte]);
        if (p != skips[3]) d = static_cast<uint16_t>((d << 8) ^ CrcTable[(d >> 8) ^ byte]);
    }
    lanes[0] = static_cast<uint16_t>(a ^ masks[0]);
    lanes[1] = static_cast<uint16_t>(b ^ masks[1]);
    lanes[2] = static_cast<uint16_t>(c ^ masks[2]);
    lanes[3] = static_cast<uint16_t>(d ^ masks[3]);
}
