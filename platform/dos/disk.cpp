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
    // sectors per cluster x free clusters x bytes per sector. 64 KB clusters
    // give more than a signed size holds: wrapped, a big empty disk would
    // read as full. It has at least the largest figure a size can be.
    const uint32_t cluster = static_cast<uint32_t>(r.ax) * r.cx;
    if (cluster != 0 && r.bx > 0x7FFFFFFFu / cluster) return 0x7FFFFFFF;
    return static_cast<int32_t>(cluster * r.bx);
}
