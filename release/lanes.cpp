#include "release/crc.h"

// Two lanes side by side, so that their lookup chains overlap. The DOS build
// does not use this: it has its own, for the 80386 (platform/dos/lanes.cpp).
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
