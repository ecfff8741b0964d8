// The release head: on the host simply a static array.
#include "platform/dos.h"

static uint8_t g_head[HeadBufferSize];

uint16_t DosReadHead(int16_t handle, uint16_t count) {
    if (count > HeadBufferSize) count = HeadBufferSize;
    return DosRead(handle, count, g_head);
}

uint8_t HeadPeek(uint16_t offset) { return offset < HeadBufferSize ? g_head[offset] : 0; }

void HeadPoke(uint16_t offset, uint8_t value) {
    if (offset < HeadBufferSize) g_head[offset] = value;
}
