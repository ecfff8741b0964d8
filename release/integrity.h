// The integrity test of the release archive against the stamp near its end.
#pragma once
#include <stdint.h>
#include "platform/text.h"

enum {
    StampDistance = 70,   // the stamp starts this far before the end
    StampBytes = 67,
    StampWindow = 8192,
};

int16_t HexDigit(uint8_t c);
int32_t HexToLong(const Text& text);
uint16_t HexToWord(const Text& text);

extern int32_t CoveredLength;
extern uint16_t CheckLane[4];

// The lanes over the first CoveredLength bytes of the open archive, with the
// gauge. False when the archive ended before the covered length was read.
bool CheckArchive(int16_t handle);
// True when the archive passes; no page is drawn.
bool ArchivePasses(const Text& path, int32_t archiveSize);
void RunIntegrityTest(const Text& archiveName, int32_t archiveSize);
