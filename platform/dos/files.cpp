// File handles, directory search and the by-name file operations over int 21h.
#include "platform/dos.h"
#include "platform/dos/regs.h"

// One call with a name in DS:DX; 0 or the negated DOS error.
// A name DOS would cut short or refuse (a control character) is refused here
// as a path that is not found, before DOS could act on a part of it.
static int16_t NameCall(uint16_t ax, const Text& name, uint16_t cx, Regs* out = nullptr) {
    // Room for the longest accepted name, 254 characters, and its NUL.
    char z[256];
    if (!TextToName(name, z)) return -DosErrPathNotFound;
    Regs r = {ax, 0, cx, Near(z), 0, 0};
    bool failed = Int21(r);
    // The registers are handed back on failure as well, but a refused name returns before this
    // point and leaves the caller's record unset.
    if (out) *out = r;
    return failed ? static_cast<int16_t>(-static_cast<int16_t>(r.ax)) : 0;
}

// Error 2 comes back as -2, while a successful open with 5 in AX gives handle 5. The registers are
// read only after NameCall returns 0, since a refused name never fills them.
static int16_t HandleOrError(uint16_t ax, const Text& name, uint16_t cx) {
    Regs r;
    int16_t err = NameCall(ax, name, cx, &r);
    return err ? err : static_cast<int16_t>(r.ax);
}

int16_t DosOpen(const Text& name) { return HandleOrError(0x3D42, name, 0); }
int16_t DosOpenRead(const Text& name) { return HandleOrError(0x3D40, name, 0); }
int16_t DosCreate(const Text& name) { return HandleOrError(0x3C00, name, AttrArchive); }

void DosClose(int16_t handle) {
    Regs r = {0x3E00, static_cast<uint16_t>(handle), 0, 0, 0, 0};
    Int21(r);
}

void DosSeek(int16_t handle, int32_t position) {
    uint32_t p = static_cast<uint32_t>(position);
    // DOS takes the position as CX:DX, high word first: 12345h goes in as CX = 1, DX = 2345h.
    Regs r = {0x4200, static_cast<uint16_t>(handle), static_cast<uint16_t>(p >> 16),
              static_cast<uint16_t>(p), 0, 0};
    Int21(r);
}

// A failed call counts as 0 bytes, so on a read it looks the same as the end of the file.
static uint16_t Transfer(uint16_t ax, int16_t handle, uint16_t count, const void* buffer) {
    Regs r = {ax, static_cast<uint16_t>(handle), count, Near(buffer), 0, 0};
    return Int21(r) ? 0 : r.ax;
}

uint16_t DosRead(int16_t handle, uint16_t count, void* buffer) {
    return Transfer(0x3F00, handle, count, buffer);
}

// A count of 0 still reaches DOS, which then sets the file's length to the current position.
uint16_t DosWrite(int16_t handle, uint16_t count, const void* buffer) {
    return Transfer(0x4000, handle, count, buffer);
}

uint8_t BlockBuffer[16384];
const int32_t BlockSize = sizeof BlockBuffer;

// The count must lie between 0 and BlockSize: it is not clamped here, and the cast keeps only its
// low 16 bits.
int32_t DosReadBlock(int16_t handle, int32_t count) {
    return DosRead(handle, static_cast<uint16_t>(count), BlockBuffer);
}

int32_t DosWriteBlock(int16_t handle, int32_t count) {
    return DosWrite(handle, static_cast<uint16_t>(count), BlockBuffer);
}

int16_t DosSetFileTime(int16_t handle, uint16_t time, uint16_t date) {
    Regs r = {0x5701, static_cast<uint16_t>(handle), time, date, 0, 0};
    return Int21(r) ? static_cast<int16_t>(-static_cast<int16_t>(r.ax)) : 0;
}

// --- directory search -------------------------------------------------------
// The DTA is the record's own state; DOS keeps its place in the reserved bytes.
enum { DtaAttr = 0x15, DtaTime = 0x16, DtaDate = 0x18, DtaSize = 0x1A, DtaName = 0x1E };

// DOS has one current DTA, so it is pointed at the record before each search call; this lets
// searches with separate records be interleaved.
static void SetDta(SearchRec& rec) {
    Regs r = {0x1A00, 0, 0, Near(rec.state), 0, 0};
    Int21(r);
}

static bool TakeEntry(SearchRec& rec) {
    const uint8_t* d = rec.state;
    rec.attr = d[DtaAttr];
    rec.time = static_cast<uint16_t>(d[DtaTime] | d[DtaTime + 1] << 8);
    rec.date = static_cast<uint16_t>(d[DtaDate] | d[DtaDate + 1] << 8);
    uint32_t size = 0;
    // The size is stored low byte first, so it is built from the top: bytes 00 40 00 00 give
    // 4000h, or 16,384.
    for (int i = 3; i >= 0; --i) size = size << 8 | d[DtaSize + i];
    rec.size = static_cast<int32_t>(size);
    for (int i = 0; i < 13; ++i) rec.name[i] = static_cast<char>(d[DtaName + i]);
    rec.name[12] = 0;
    return true;
}

// The mask adds hidden, system or directory entries to the ordinary files, which DOS returns
// regardless, so rec.attr tells which kind was found.
bool DosFindFirst(const Text& pattern, uint8_t attrMask, SearchRec& rec) {
    SetDta(rec);
    if (NameCall(0x4E00, pattern, attrMask)) return false;
    return TakeEntry(rec);
}

// Continues from the state a successful DosFindFirst left in the same record; on false the entry
// fields keep the previous match.
bool DosFindNext(SearchRec& rec) {
    SetDta(rec);
    Regs r = {0x4F00, 0, 0, 0, 0, 0};
    if (Int21(r)) return false;
    return TakeEntry(rec);
}

// --- by name ------------------------------------------------------------------
int16_t DosDelete(const Text& name) { return NameCall(0x4100, name, 0); }
int16_t DosSetAttr(const Text& name, uint8_t attr) { return NameCall(0x4301, name, attr); }
int16_t DosMkDir(const Text& path) { return NameCall(0x3900, path, 0); }
int16_t DosChDir(const Text& path) { return NameCall(0x3B00, path, 0); }

// NameCall carries a single name, so both are converted here, and DOS is called only if both are
// accepted.
int16_t DosRename(const Text& from, const Text& to) {
    char a[256], b[256];
    if (!TextToName(from, a) || !TextToName(to, b)) return -DosErrPathNotFound;
    Regs r = {0x5600, 0, 0, Near(a), 0, Near(b)};
    return Int21(r) ? static_cast<int16_t>(-static_cast<int16_t>(r.ax)) : 0;
}
