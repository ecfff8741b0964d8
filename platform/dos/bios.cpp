// PC BIOS services: equipment word, cursor, border, beep, the data area at
// 40h, the key-waiting test and the text screen memory.
#include "platform/bios.h"
#include "platform/dos/extra.h"
#include "platform/dos/regs.h"

enum { BiosDataSeg = 0x40 };

// int 10h; some BIOSes lose BP on video calls, so it is kept here.
static void Int10(uint16_t ax, uint16_t bx, uint16_t& cx, uint16_t& dx) {
    asm volatile("pushl %%ebp\n\tint $0x10\n\tpopl %%ebp"
                 : "+a"(ax), "+b"(bx), "+c"(cx), "+d"(dx)
                 :
                 : "esi", "edi", "memory", "cc");
}

uint16_t BiosEquipment() {
    uint16_t ax;
    asm volatile("int $0x11" : "=a"(ax) : : "memory");
    return ax;
}

void BiosSetCursorType(uint8_t start, uint8_t end) {
    uint16_t cx = static_cast<uint16_t>(start << 8 | end), dx = 0;
    Int10(0x0100, 0, cx, dx);
}

void BiosSetCursorPos(uint8_t row, uint8_t column) {
    uint16_t cx = 0, dx = static_cast<uint16_t>(row << 8 | column);
    Int10(0x0200, 0, cx, dx);
}

void BiosGetCursorPos(uint8_t& row, uint8_t& column) {
    uint16_t cx = 0, dx = 0;
    Int10(0x0300, 0, cx, dx);
    row = static_cast<uint8_t>(dx >> 8);
    column = static_cast<uint8_t>(dx);
}

void BiosSetBorder(uint8_t colour) {
    uint16_t cx = 0, dx = 0;
    Int10(0x0B00, colour, cx, dx);
}

// The teletype service sounds BEL without moving the cursor.
void BiosBeep() {
    uint16_t cx = 0, dx = 0;
    Int10(0x0E07, 0, cx, dx);
}

uint8_t VideoPeek(uint16_t segment, uint16_t offset) { return FarPeek(segment, offset); }
void VideoPoke(uint16_t segment, uint16_t offset, uint8_t value) { FarPoke(segment, offset, value); }
void VideoPokeCell(uint16_t segment, uint16_t offset, uint8_t ch, uint8_t attr) {
    FarPokeWord(segment, offset, static_cast<uint16_t>(ch | attr << 8));
}

// The screen memory is the display on a PC.
void VideoClaim() {}
void BiosConsoleEcho(uint8_t) {}

uint16_t BiosDataWord(uint16_t offset) { return FarPeekWord(BiosDataSeg, offset); }
void SetBiosDataWord(uint16_t offset, uint16_t value) { FarPokeWord(BiosDataSeg, offset, value); }

bool BiosKeyWaiting() {
    bool none;
    uint16_t ax = 0x0100;
    asm volatile("int $0x16" : "=@ccz"(none), "+a"(ax) : : "memory");
    DumpOnKeyTest(!none);
    return !none;
}

uint16_t BiosHoldInterrupts() {
    uint16_t flags;
    asm volatile("pushfw\n\tcli\n\tpopw %0" : "=r"(flags) : : "memory");
    return flags;
}

void BiosResumeInterrupts(uint16_t flags) { asm volatile("pushw %0\n\tpopfw" : : "r"(flags) : "memory", "cc"); }
