// The integrity test's lanes for the 80386, in place of release/lanes.cpp:
// a block is cut at the bytes some lane leaves out, and each run between two
// cuts goes through all four lanes at once, one lane in each of AX, BX, CX
// and DX, so that a byte costs about 17 instructions rather than 54.
#include "release/crc.h"

// One byte at OFF(%esi) through the four lanes:
// acc = (acc << 8) ^ CrcTable[(acc >> 8) ^ byte], the index in EDI.
#define LANE(off, h, x) \
    "xorb " #off "(%%esi), %%" #h "\n\t" \
    "movzbl %%" #h ", %%edi\n\t" \
    "shlw $8, %%" #x "\n\t" \
    "xorw CrcTable(,%%edi,2), %%" #x "\n\t"
#define LANES(off) LANE(off, ah, ax) LANE(off, bh, bx) LANE(off, ch, cx) LANE(off, dh, dx)

// The four lanes over at..end, no byte left out: single bytes up to a
// multiple of four from the end, then four at a time.
static void LanesRun(uint16_t lanes[4], const uint8_t* at, const uint8_t* end) {
    uint16_t a = lanes[0], b = lanes[1], c = lanes[2], d = lanes[3];
    const uint8_t* quads = at + ((end - at) & 3);
    asm volatile(
        "cmpl %[quads], %%esi\n\t"
        "je 2f\n"
        "1:\n\t" LANES(0)
        "incl %%esi\n\t"
        "cmpl %[quads], %%esi\n\t"
        "jne 1b\n"
        "2:\n\t"
        "cmpl %[end], %%esi\n\t"
        "je 4f\n"
        "3:\n\t" LANES(0) LANES(1) LANES(2) LANES(3)
        "addl $4, %%esi\n\t"
        "cmpl %[end], %%esi\n\t"
        "jne 3b\n"
        "4:"
        : "+a"(a), "+b"(b), "+c"(c), "+d"(d), "+S"(at)
        : [quads] "m"(quads), [end] "m"(end)
        : "edi", "cc", "memory");
    lanes[0] = a;
    lanes[1] = b;
    lanes[2] = c;
    lanes[3] = d;
}

void LanesBlock(uint16_t lanes[4], const uint8_t skips[4], const uint16_t masks[4],
                const uint8_t* block, uint16_t n) {
    MakeCrcTable();
    // Where in each 256-byte window a lane leaves its byte out (position p
    // counts from 1), and those places in ascending order without repeats.
    uint8_t out[4], cut[4];
    uint8_t cuts = 0;
    for (uint8_t k = 0; k < 4; ++k) {
        const uint8_t o = static_cast<uint8_t>(skips[k] - 1);
        out[k] = o;
        uint8_t j = 0;
        while (j < cuts && cut[j] < o) ++j;
        if (j < cuts && cut[j] == o) continue;
        for (uint8_t m = cuts; m > j; --m) cut[m] = cut[m - 1];
        cut[j] = o;
        ++cuts;
    }
    uint16_t from = 0;
    // 32 bits wide so that the last window of a block near 64 KB ends the loop.
    for (uint32_t window = 0; window < n; window += 256) {
        for (uint8_t j = 0; j < cuts; ++j) {
            if (window + cut[j] >= n) break;
            const uint16_t at = static_cast<uint16_t>(window + cut[j]);
            if (from != at) LanesRun(lanes, block + from, block + at);
            for (uint8_t k = 0; k < 4; ++k)
                if (out[k] != cut[j]) lanes[k] = CrcStep(lanes[k], block[at]);
            from = static_cast<uint16_t>(at + 1);
        }
    }
    if (from != n) LanesRun(lanes, block + from, block + n);
    for (uint8_t k = 0; k < 4; ++k) lanes[k] = static_cast<uint16_t>(lanes[k] ^ masks[k]);
}
