// CRC-16/CCITT (polynomial 1021h, MSB first) and the lane pass over a block,
// shared by the installer's integrity test and the stamp tool.
#pragma once
#include <stdint.h>

extern uint16_t CrcTable[256];
void MakeCrcTable();   // fills CrcTable; CrcStep and the block passes call it

uint16_t CrcStep(uint16_t accumulator, uint8_t byte);
// One lane over n bytes of a block: bytes at 1-based position p with
// p mod 256 == skip are left out; the result is XORed with mask.
uint16_t LaneBlock(uint16_t value, uint8_t skip, uint16_t mask, const uint8_t* block, uint16_t n);
// All four lanes over one block: the same values as four LaneBlock calls,
// faster (release/lanes.cpp; the DOS build has its own, platform/dos/lanes.cpp).
void LanesBlock(uint16_t lanes[4], const uint8_t skips[4], const uint16_t masks[4],
                const uint8_t* block, uint16_t n);
