// The integrity test's lanes for the 80386, in place of release/lanes.cpp:
// a block is cut at the bytes some lane leaves out; a run between two cuts
// is hashed once and shifted into each lane (Span), or goes through all four
// lanes at once, one in each of AX, BX, CX and DX.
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

// The CRC of at..end from 0, one lane in AX, four bytes a turn past the
// single bytes at the start.
static uint16_t CrcRun(const uint8_t* at, const uint8_t* end) {
    uint16_t a = 0;
    const uint8_t* quads = at + ((end - at) & 3);
    asm volatile(
        "cmpl %[quads], %%esi\n\t"
        "je 2f\n"
        "1:\n\t" LANE(0, ah, ax)
        "incl %%esi\n\t"
        "cmpl %[quads], %%esi\n\t"
        "jne 1b\n"
        "2:\n\t"
        "cmpl %[end], %%esi\n\t"
        "je 4f\n"
        "3:\n\t" LANE(0, ah, ax) LANE(1, ah, ax) LANE(2, ah, ax) LANE(3, ah, ax)
        "addl $4, %%esi\n\t"
        "cmpl %[end], %%esi\n\t"
        "jne 3b\n"
        "4:"
        : "+a"(a), "+S"(at)
        : [quads] "r"(quads), [end] "r"(end)
        : "edi", "cc", "memory");
    return a;
}

// The CRC is linear: a lane's value after a run of L bytes is its value
// shifted through L zero bytes (two lookups in tables for that L) XORed
// with the run's CRC from 0, which all four lanes share. The tables of the
// first few lengths are kept; the same lengths come back in every window.
enum { ShiftSlots = 4, ShiftFrom = 16 };
static uint16_t ShiftLength[ShiftSlots];
static uint16_t ShiftLow[ShiftSlots][256], ShiftHigh[ShiftSlots][256];

static int8_t ShiftSlot(uint16_t length) {
    for (uint8_t s = 0; s < ShiftSlots; ++s) {
        if (ShiftLength[s] == length) return static_cast<int8_t>(s);
        if (ShiftLength[s]) continue;
        // Each bit of a value through the zero bytes, then every byte value
        // as the XOR of its bits.
        uint16_t bit[16];
        for (uint8_t j = 0; j < 16; ++j) {
            uint16_t v = static_cast<uint16_t>(1u << j);
            for (uint16_t i = 0; i < length; ++i) v = CrcStep(v, 0);
            bit[j] = v;
        }
        ShiftLow[s][0] = ShiftHigh[s][0] = 0;
        for (uint8_t j = 0; j < 8; ++j)
            for (uint16_t i = 0; i < (1u << j); ++i) {
                ShiftLow[s][(1u << j) + i] = static_cast<uint16_t>(ShiftLow[s][i] ^ bit[j]);
                ShiftHigh[s][(1u << j) + i] = static_cast<uint16_t>(ShiftHigh[s][i] ^ bit[j + 8]);
            }
        ShiftLength[s] = length;
        return static_cast<int8_t>(s);
    }
    return -1;
}

// The four lanes over at..end: through the shared CRC where the run is long
// and its length has tables, else each byte through all four.
static void Span(uint16_t lanes[4], const uint8_t* at, const uint8_t* end) {
    const uint16_t length = static_cast<uint16_t>(end - at);
    const int8_t s = length >= ShiftFrom ? ShiftSlot(length) : -1;
    if (s < 0) {
        LanesRun(lanes, at, end);
        return;
    }
    const uint16_t crc = CrcRun(at, end);
    for (uint8_t k = 0; k < 4; ++k)
        lanes[k] = static_cast<uint16_t>(ShiftHigh[s][lanes[k] >> 8] ^ ShiftLow[s][lanes[k] & 0xFF] ^ crc);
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
            if (from != at) Span(lanes, block + from, block + at);
            for (uint8_t k = 0; k < 4; ++k)
                if (out[k] != cut[j]) lanes[k] = CrcStep(lanes[k], block[at]);
            from = static_cast<uint16_t>(at + 1);
        }
    }
    if (from != n) Span(lanes, block + from, block + n);
    for (uint8_t k = 0; k < 4; ++k) lanes[k] = static_cast<uint16_t>(lanes[k] ^ masks[k]);
}
