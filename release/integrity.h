// The integrity test of the release archive against the stamp near its end:
// the lanes over the archive as read (its pages are dialogs/integrity.cpp).
#pragma once
#include <stdint.h>
#include "platform/text.h"
#include "release/stamp.h"

extern int32_t CoveredLength;
extern uint16_t CheckLane[4];

// The lanes over the first CoveredLength bytes of the open archive, with the
// gauge. False when the archive ended before the covered length was read.
bool CheckArchive(int16_t handle);
// True when the archive passes; no page is drawn.
bool ArchivePasses(const Text& path, int32_t archiveSize);
