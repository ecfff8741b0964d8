// The release file this program runs from: its head in memory, its handle and size.
#pragma once
#include <stdint.h>
#include "platform/text.h"
#include "release/directory.h"

enum ReleaseOutcome {
    ReleaseValid,
    ReleaseUnopenable,
    ReleaseEmpty,
    ReleaseInvalid,
};

extern int16_t ReleaseHandle;
extern int32_t ReleaseSize;
// Why the last load found the release empty or invalid (DirectorySound when
// the directory holds, or when only the file's attributes hid it).
extern uint8_t ReleaseFault;

ReleaseOutcome LoadReleaseImage();

Text PayloadName(uint8_t entry);

// "VE170DO.ZIP": the first eight characters of the release file's name, then "ZIP".
Text ArchiveName();
