// The one 16,384-byte block buffer shared by extraction and the integrity
// test: they never run at the same time, and the DOS data segment is small.
#pragma once
#include <stdint.h>
#include "release/layout.h"

extern uint8_t BlockBuffer[ChunkSize];
