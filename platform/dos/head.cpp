// The release head: 46,382 bytes in a far segment of their own after the
// data group (it does not fit beside code, data and the copy buffers).
#include "platform/dos.h"
#include "platform/dos/regs.h"

uint16_t DosReadHead(int16_t handle, uint16_t count) {
    if (count > HeadBufferSize) count = HeadBufferSize;
    uint16_t ax = 0x3F00, bx = static_cast<uint16_t>(handle), cx = count, dx = 0;
    bool carry;
    // DS points at the head only for the read itself.
    asm volatile("pushw %%ds\n\t"
                 "movw %w[seg], %%ds\n\t"
                 "int $0x21\n\t"
                 "popw %%ds"
                 : "=@ccc"(carry), "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx)
                 : [seg] "S"(DosHeadSeg)
                 : "memory");
    return carry ? 0 : ax;
}

uint8_t HeadPeek(uint16_t offset) {
    return offset < HeadBufferSize ? FarPeek(DosHeadSeg, offset) : 0;
}

void HeadPoke(uint16_t offset, uint8_t value) {
    if (offset < HeadBufferSize) FarPoke(DosHeadSeg, offset, value);
}
