// DOS-build services beyond platform/dos.h: the command tail word by word
// (for the small helper programs) and the screen-dump hooks of the test build.
#pragma once
#include <stdint.h>
#include "platform/text.h"

// Word `index` (1-based) of the command tail; false when there is none.
bool DosParam(uint8_t index, Text& out);

// Test build (VT_SCREEN_DUMP): the screen memory is written to a numbered file
// whenever the program is about to wait for a key, and once more at exit.
#ifdef VT_SCREEN_DUMP
void DumpBeforeKeyRead();
void DumpAfterKeyRead(uint8_t ch);
void DumpOnKeyTest(bool waiting);
void DumpAtExit(uint8_t code);
#else
inline void DumpBeforeKeyRead() {}
inline void DumpAfterKeyRead(uint8_t) {}
inline void DumpOnKeyTest(bool) {}
inline void DumpAtExit(uint8_t) {}
#endif

// The installer's own int 1Bh, 23h and 24h handlers and BREAK off, from start
// to exit (DosExit gives them back; nothing when they were never taken).
uint8_t DosMajorVersion();
void DosTakeInterrupts();
void DosGiveBackInterrupts();
