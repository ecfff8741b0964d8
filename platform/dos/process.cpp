// The program, its command tail and environment, child programs, console
// input and exit.
#include "platform/chars.h"
#include "platform/dos.h"
#include "platform/dos/extra.h"
#include "platform/dos/regs.h"

enum { PspEnvSeg = 0x2C, PspTail = 0x80 };

static uint16_t EnvSeg() { return FarPeekWord(DosPspSeg, PspEnvSeg); }

// The words of the command tail, separated by blanks and tabs.
bool DosParam(uint8_t index, Text& out) {
    out.len = 0;
    uint8_t len = FarPeek(DosPspSeg, PspTail);
    if (len > 126) len = 126;
    uint8_t n = 0;
    uint16_t i = 0;
    while (i < len) {
        while (i < len && IsBlank(FarPeek(DosPspSeg, PspTail + 1 + i))) ++i;
        if (i >= len) break;
        ++n;
        while (i < len) {
            uint8_t c = FarPeek(DosPspSeg, PspTail + 1 + i);
            if (IsBlank(c)) break;
            if (n == index) TextAddChar(out, c);
            ++i;
        }
        if (n == index) return true;
    }
    return false;
}

uint8_t DosParamCount() {
    uint8_t n = 0;
    Text word;
    while (n < 255 && DosParam(static_cast<uint8_t>(n + 1), word)) ++n;
    return n;
}

// Environment: "NAME=value" strings, an empty one, a word, the program's path.
// Returns the offset just past the terminating empty string.
static uint16_t EnvEnd() {
    uint16_t seg = EnvSeg(), off = 0;
    while (FarPeek(seg, off) != 0) {
        while (FarPeek(seg, off) != 0) ++off;
        ++off;
    }
    return static_cast<uint16_t>(off + 1);
}

void DosGetEnv(const char* name, Text& out) {
    out.len = 0;
    uint16_t seg = EnvSeg(), off = 0;
    while (FarPeek(seg, off) != 0) {
        uint16_t k = 0;
        while (name[k] && UpperAscii(FarPeek(seg, off + k)) == UpperAscii(static_cast<uint8_t>(name[k]))) ++k;
        bool match = name[k] == 0 && FarPeek(seg, off + k) == '=';
        if (match) {
            off = static_cast<uint16_t>(off + k + 1);
            for (uint8_t c; (c = FarPeek(seg, off)) != 0; ++off) TextAddChar(out, c);
            return;
        }
        while (FarPeek(seg, off) != 0) ++off;
        ++off;
    }
}

void DosProgramPath(Text& out) {
    out.len = 0;
    uint16_t seg = EnvSeg(), off = EnvEnd();
    if (FarPeekWord(seg, off) == 0) return;   // DOS before 3.0 left no path
    off = static_cast<uint16_t>(off + 2);
    for (uint8_t c; (c = FarPeek(seg, off)) != 0; ++off) TextAddChar(out, c);
}

// --- child programs -------------------------------------------------------------
// DOS may return from 4B00h with every register but CS:IP destroyed, so SS:SP
// are kept in the code segment (ExecSavedSs/Sp, start.S).
struct ExecBlock {
    uint16_t env;
    uint16_t tailOff, tailSeg;
    uint16_t fcb1Off, fcb1Seg;
    uint16_t fcb2Off, fcb2Seg;
} __attribute__((packed));

int16_t DosExec(const Text& program, const Text& params) {
    char name[256];
    // No COMSPEC, or one DOS would read as another name: nothing to start.
    if (program.len == 0 || !TextToName(program, name)) return -1;
    uint8_t tail[128];
    uint8_t n = params.len > 126 ? 126 : params.len;
    tail[0] = n;
    for (uint8_t i = 0; i < n; ++i) tail[1 + i] = params.c[i];
    tail[1 + n] = '\r';
    uint8_t fcb[16];
    fcb[0] = 0;
    for (int i = 1; i < 12; ++i) fcb[i] = ' ';
    for (int i = 12; i < 16; ++i) fcb[i] = 0;
    ExecBlock block = {0, Near(tail), DosDataSeg, Near(fcb), DosDataSeg, Near(fcb), DosDataSeg};
    uint16_t ax = 0x4B00, bx = Near(&block), dx = Near(name);
    uint32_t failed;
    asm volatile(
        "pushl %%ebp\n\t"
        "pushw %%ds\n\t"
        "pushw %%es\n\t"
        "movw %%ss, %%cs:ExecSavedSs\n\t"
        "movw %%sp, %%cs:ExecSavedSp\n\t"
        "int $0x21\n\t"
        "cli\n\t"
        "movw %%cs:ExecSavedSs, %%ss\n\t"
        "movzwl %%cs:ExecSavedSp, %%esp\n\t"
        "sti\n\t"
        "popw %%es\n\t"
        "popw %%ds\n\t"
        "popl %%ebp\n\t"
        "cld\n\t"
        "sbbl %%ecx, %%ecx"   // nothing above touches the carry DOS set
        : "+a"(ax), "+b"(bx), "+d"(dx), "=c"(failed)
        :
        : "esi", "edi", "memory", "cc");
    if (failed) return -1;
    Regs r = {0x4D00, 0, 0, 0, 0, 0};   // the child's return code
    Int21(r);
    return static_cast<uint8_t>(r.ax);
}

uint8_t DosReadConsole() {
    DumpBeforeKeyRead();
    Regs r = {0x0700, 0, 0, 0, 0, 0};
    Int21(r);
    DumpAfterKeyRead(static_cast<uint8_t>(r.ax));
    return static_cast<uint8_t>(r.ax);
}

// DOS keeps nothing after the exit: the console line says it all.
void DosRunEnds(uint8_t, const Text&, int32_t) {}

void (*DosCancel)();

void DosExit(uint8_t code) {
    DumpAtExit(code);
    DosGiveBackInterrupts();
    Regs r = {static_cast<uint16_t>(0x4C00 | code), 0, 0, 0, 0, 0};
    Int21(r);
    for (;;) {
    }
}
