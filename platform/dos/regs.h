// Register-level access for the DOS build: int 21h with a register record,
// far bytes and words through FS, and the segments the start-up code found.
// DS = ES = SS = the data group throughout; FS is ours to load at will.
#pragma once
#include <stdint.h>

struct Regs {
    uint16_t ax, bx, cx, dx, si, di;
};

// int 21h; true when DOS sets the carry flag (AX then holds the error).
bool Int21(Regs& r);

// Set by the start-up code (start.S) before anything else runs.
extern "C" uint16_t DosPspSeg;    // the program segment prefix
extern "C" uint16_t DosDataSeg;   // DS = ES = SS
extern "C" uint16_t DosHeadSeg;   // the far segment of the release head

inline uint8_t FarPeek(uint16_t seg, uint16_t off) {
    uint8_t v;
    asm volatile("movw %w1, %%fs\n\tmovb %%fs:(%k2), %0"
                 : "=q"(v) : "r"(seg), "r"(static_cast<uint32_t>(off)) : "memory");
    return v;
}

inline void FarPoke(uint16_t seg, uint16_t off, uint8_t v) {
    asm volatile("movw %w0, %%fs\n\tmovb %b2, %%fs:(%k1)"
                 : : "r"(seg), "r"(static_cast<uint32_t>(off)), "q"(v) : "memory");
}

inline uint16_t FarPeekWord(uint16_t seg, uint16_t off) {
    uint16_t v;
    asm volatile("movw %w1, %%fs\n\tmovw %%fs:(%k2), %w0"
                 : "=r"(v) : "r"(seg), "r"(static_cast<uint32_t>(off)) : "memory");
    return v;
}

inline void FarPokeWord(uint16_t seg, uint16_t off, uint16_t v) {
    asm volatile("movw %w0, %%fs\n\tmovw %w2, %%fs:(%k1)"
                 : : "r"(seg), "r"(static_cast<uint32_t>(off)), "r"(v) : "memory");
}

// A near pointer as DOS wants it in DX, SI or DI: the offset in the data group.
inline uint16_t Near(const void* p) {
    return static_cast<uint16_t>(reinterpret_cast<uintptr_t>(p));
}
