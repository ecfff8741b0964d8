#include "release/handles.h"
#include "platform/dos.h"

int16_t OpenHandle(const Text& name) { return DosOpen(name); }

int16_t OpenReadHandle(const Text& name) { return DosOpenRead(name); }

int16_t CreateHandle(const Text& name) { return DosCreate(name); }

void CloseHandle(int16_t handle) { DosClose(handle); }

void SeekHandle(int16_t handle, int32_t position) { DosSeek(handle, position); }

// A refused transfer counts as 0 bytes; a count above the request is treated
// the same, so no caller ever walks past its buffer.
uint16_t ReadHandle(int16_t handle, uint16_t count, void* buffer) {
    uint16_t n = DosRead(handle, count, buffer);
    return n > count ? 0 : n;
}

uint16_t WriteHandle(int16_t handle, uint16_t count, const void* buffer) {
    uint16_t n = DosWrite(handle, count, buffer);
    return n > count ? 0 : n;
}

int32_t ReadBlock(int16_t handle, int32_t count) {
    int32_t n = DosReadBlock(handle, count);
    return n > count || n < 0 ? 0 : n;
}

int32_t WriteBlock(int16_t handle, int32_t count) {
    int32_t n = DosWriteBlock(handle, count);
    return n > count || n < 0 ? 0 : n;
}
