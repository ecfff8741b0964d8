// The program's own Ctrl+Break, Ctrl+C and critical-error handlers. Without
// them DOS would write its own prompt over the page and end the run with
// errorlevel 0 (Abort) or 3 (Ctrl+Break), leaving a half-written file.
// They are set at start and put back at every exit, with the BREAK setting.
#include "platform/dos.h"
#include "platform/dos/extra.h"
#include "platform/dos/regs.h"

extern "C" void BreakHandler();      // start.S: sets BreakSeen, returns
extern "C" void CriticalHandler();   // start.S: answers Fail
extern "C" uint8_t BreakSeen;        // in the code segment

namespace {

const uint8_t Vectors[] = {0x1B, 0x23, 0x24};
uint16_t SavedOff[3], SavedSeg[3];
bool Taken;
uint8_t SavedBreakCheck;

void SetVector(uint8_t number, uint16_t seg, uint16_t off) {
    asm volatile("pushw %%ds\n\tmovw %w1, %%ds\n\tint $0x21\n\tpopw %%ds"
                 : : "a"(static_cast<uint16_t>(0x2500 | number)), "b"(seg), "d"(off) : "memory");
}

uint16_t CodeSeg() {
    uint16_t cs;
    asm("movw %%cs, %0" : "=r"(cs));
    return cs;
}

// BREAK (int 21h 33h): with it on DOS would look for Ctrl+C at every call
// and write "^C" over the page before calling int 23h.
uint8_t BreakCheck(uint16_t ax, uint8_t dl) {
    Regs r = {ax, 0, 0, dl, 0, 0};
    Int21(r);
    return static_cast<uint8_t>(r.dx);
}

bool Seen() {
    uint8_t seen;
    asm volatile("movb %%cs:BreakSeen, %0" : "=q"(seen) : : "memory");
    return seen;
}

}  // namespace

uint8_t DosMajorVersion() {
    Regs r = {0x3000, 0, 0, 0, 0, 0};
    Int21(r);
    return static_cast<uint8_t>(r.ax);
}

void DosTakeInterrupts() {
    for (uint8_t i = 0; i < 3; ++i) {
        SavedOff[i] = FarPeekWord(0, static_cast<uint16_t>(Vectors[i] * 4));
        SavedSeg[i] = FarPeekWord(0, static_cast<uint16_t>(Vectors[i] * 4 + 2));
    }
    const uint16_t cs = CodeSeg();
    SetVector(0x1B, cs, Near(reinterpret_cast<void*>(BreakHandler)));
    SetVector(0x23, cs, Near(reinterpret_cast<void*>(BreakHandler)));
    SetVector(0x24, cs, Near(reinterpret_cast<void*>(CriticalHandler)));
    SavedBreakCheck = BreakCheck(0x3300, 0);
    BreakCheck(0x3301, 0);
    Taken = true;
}

void DosGiveBackInterrupts() {
    if (!Taken) return;
    Taken = false;
    // The BIOS marks a Ctrl+Break at 40h:71h as well, and a kernel that looks
    // there (FreeDOS) would hand the break we took care of to the shell.
    if (Seen()) FarPoke(0x40, 0x71, static_cast<uint8_t>(FarPeek(0x40, 0x71) & 0x7F));
    BreakCheck(0x3301, SavedBreakCheck);
    for (uint8_t i = 0; i < 3; ++i) SetVector(Vectors[i], SavedSeg[i], SavedOff[i]);
}

// Ctrl+Break reaches int 1Bh at once; Ctrl+C, with BREAK off, waits in the
// BIOS keyboard buffer as character 3 until someone reads it.
bool DosBreakSeen() {
    if (Seen()) return true;
    uint16_t ax = 0x0100;
    bool none;
    asm volatile("int $0x16" : "=@ccz"(none), "+a"(ax) : : "memory");
    if (none || (ax != 0 && static_cast<uint8_t>(ax) != 3)) return false;
    ax = 0;
    asm volatile("int $0x16" : "+a"(ax) : : "memory");
    asm volatile("movb $1, %%cs:BreakSeen" : : : "memory");
    return true;
}
