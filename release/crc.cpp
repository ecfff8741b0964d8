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
