// Drives, the current directory and free space.
#include "platform/dos.h"
#include "platform/dos/regs.h"

void DosSetDrive(uint8_t drive) {
    Regs r = {0x0E00, 0, 0, drive, 0, 0};
    Int21(r);
}

uint8_t DosGetDrive() {
    Regs r = {0x1900, 0, 0, 0, 0, 0};
    Int21(r);
    return static_cast<uint8_t>(r.ax);
}

void DosCurrentDir(Text& out) {
    char path[68];
    path[0] = 0;
    Regs r = {0x4700, 0, 0, 0, Near(path), 0};
    Int21(r);
    out.len = 0;
    TextAddChar(out, static_cast<uint8_t>('A' + DosGetDrive()));
    TextAddZ(out, ":\\");
    TextAddZ(out, path);
}

int32_t DosFreeSpace() {
    Regs r = {0x3600, 0, 0, 0, 0, 0};
    Int21(r);
    if (r.ax == 0xFFFF) return -1;   // no such drive
    // sectors per cluster x free clusters x bytes per sector
    return static_cast<int32_t>(static_cast<uint32_t>(r.ax) * r.bx * r.cx);
}
