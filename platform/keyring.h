// The BIOS keyboard ring: 16 two-byte slots at 40h:1Eh..3Dh, head word at 1Ah,
// tail word at 1Ch. One slot always stays free, so at most 15 keys wait.
#pragma once
#include <stdint.h>

enum {
    RingHeadWord = 0x1A,
    RingTailWord = 0x1C,
    RingStart = 0x1E,
    RingEnd = 0x3E,   // one past the last slot
};

bool RingPush(uint8_t ch, uint8_t scan);    // false (and nothing stored) when full
bool RingPop(uint8_t& ch, uint8_t& scan);   // false when empty
bool RingEmpty();
uint8_t RingCount();
