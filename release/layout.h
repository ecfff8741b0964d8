// The release file's layout and its scrambling constants. The tools include
// this same header; release/directory.cpp is the one reader of the directory.
#pragma once
#include <stdint.h>

enum {
    DirectoryOffset = 46000,
    DirectorySize = 382,
    HeadLength = DirectoryOffset + DirectorySize,   // the platform's HeadBufferSize
    EntryCount = 18,
    NameSlotSize = 13,           // length byte + 12 characters
    DirTotalField = 0,           // offsets inside the directory record
    DirNamesField = 4,
    DirSizesField = 238,
    DirOffsetsField = 310,
    ChunkSize = 16384,
};

// Each directory byte is XORed with the byte this far before it.
static const uint16_t DirectoryKeyDistance = 40009;
// Entry i (1..18) is XORed with the byte at offset i * EntryKeyStride - 1.
static const uint16_t EntryKeyStride = 997;

// The release date and time given to every extracted file: 1999-12-15 08:00:00.
static const uint16_t ReleaseTimeWord = 0x4000;
static const uint16_t ReleaseDateWord = 0x278F;

// The release file's own name; the distribution archive is named after it.
static const char ReleaseFileName[] = "VE170DO.EXE";

// The eighteen DOS names in entry order: length byte, 12 characters, zero padding.
extern const uint8_t PayloadNames[EntryCount][NameSlotSize];

// The integrity lanes of the release archive's stamp.
enum { LaneCount = 4 };
static const uint16_t LaneSeed[LaneCount] = {0xFFFF, 0x1D0F, 0x0000, 0xC6A5};
static const uint8_t LaneSkip[LaneCount] = {0x00, 0x5A, 0xA7, 0xFF};
static const uint16_t LaneMask[LaneCount] = {0x0000, 0x5AC3, 0x9E37, 0x3C69};
