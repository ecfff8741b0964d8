// int 21h through a register record. DosExec and DosReadHead carry their own
// asm: one must survive DOS losing every register, the other switches DS.
#include "platform/dos/regs.h"

bool Int21(Regs& r) {
    bool carry;
    asm volatile("int $0x21"
                 : "=@ccc"(carry), "+a"(r.ax), "+b"(r.bx), "+c"(r.cx), "+d"(r.dx), "+S"(r.si),
                   "+D"(r.di)
                 :
                 : "memory");
    return carry;
}
