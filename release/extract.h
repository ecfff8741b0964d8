// Writing one payload entry into the current directory.
#pragma once
#include <stdint.h>

// False when a break stopped it: the file is removed (the driver counts it
// and the rest as not written).
bool ExtractEntry(uint16_t entry);

// Entries that did not reach the disk whole (not created, written short, or
// the release file ended early): reported by the finish.
extern bool EntryFailed[19];   // index 1..18
bool AnyEntryFailed();
