// The integrity stamp near the release archive's end, read as the installer
// reads it: hex figures taken leniently (nothing is rejected, 'G' is 16). The
// installer's integrity test and vtstamp verify both read it here.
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

// The bytes the lanes cover: the stamp's figure less 2, or the whole archive
// when that lies outside the window before the end.
int32_t StampCovered(const uint8_t* stamp, int32_t archiveSize);
uint16_t StampLane(const uint8_t* stamp, uint8_t lane);   // lane 0..3, as stamped
