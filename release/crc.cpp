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

// Two lanes side by side, so that their lookup chains overlap; two, not
// four, so that both fit the 80386's registers (the DOS build).
void LanesBlock(uint16_t lanes[4], const uint8_t skips[4], const uint16_t masks[4],
                const uint8_t* block, uint16_t n) {
    MakeCrcTable();
    for (uint8_t k = 0; k < 4; k += 2) {
        uint16_t a = lanes[k], b = lanes[k + 1];
        const uint8_t sa = skips[k], sb = skips[k + 1];
        uint8_t p = 0;
        for (const uint8_t* at = block; at != block + n; ++at) {
            ++p;
            if (p != sa) a = static_cast<uint16_t>((a << 8) ^ CrcTable[(a >> 8) ^ *at]);
            if (p != sb) b = static_cast<uint16_t>((b << 8) ^ CrcTable[(b >> 8) ^ *at]);
        }
        lanes[k] = static_cast<uint16_t>(a ^ masks[k]);
        lanes[k + 1] = static_cast<uint16_t>(b ^ masks[k + 1]);
    }
}
