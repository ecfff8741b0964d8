// The release file this program runs from: its head in memory, its handle and size.
#pragma once
#include <stdint.h>
#include "platform/text.h"

enum ReleaseOutcome {
    ReleaseValid,
    ReleaseUnopenable,
    ReleaseEmpty,
    ReleaseInvalid,
};

extern int16_t ReleaseHandle;
extern int32_t ReleaseSize;

ReleaseOutcome LoadReleaseImage();

// The unscrambled ReleaseDirectory, read in place from the head buffer.
int32_t DirectoryTotal();
int32_t EntrySize(uint8_t entry);     // entry 1..18
int32_t EntryOffset(uint8_t entry);
uint8_t EntryKey(uint8_t entry);      // the head byte at entry * EntryKeyStride - 1
Text PayloadName(uint8_t entry);

// "VE170DO.ZIP": the first eight characters of the release file's name, then "ZIP".
Text ArchiveName();

// Unscramble the directory bytes in place (46,000..46,381).
void UnscrambleDirectory();
