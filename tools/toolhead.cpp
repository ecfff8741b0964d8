// The head buffer of the tools (HeadPeek and HeadPoke as the installer has them).
#include "tools/toolhead.h"
#include "platform/dos.h"

static uint8_t Head[HeadBufferSize];

uint8_t* ToolHead() { return Head; }
uint8_t HeadPeek(uint16_t offset) { return offset < HeadBufferSize ? Head[offset] : 0; }
void HeadPoke(uint16_t offset, uint8_t value) {
    if (offset < HeadBufferSize) Head[offset] = value;
}
