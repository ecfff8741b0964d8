// The upgrade clean-up before extraction and the finish after it.
#pragma once
#include <stdint.h>
#include "platform/text.h"

void DeleteMatching(const Text& pattern);
Text DirectoryPart(const Text& path);
void UpgradeCleanUp();
[[noreturn]] void Finish();
// After a break in the work: entries from `first` on are not written, and the
// run ends as an incomplete one (state file kept, no start command).
[[noreturn]] void StopAfterBreak(uint8_t first);
