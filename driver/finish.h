// The upgrade clean-up before extraction and the finish after it.
#pragma once
#include "platform/text.h"

void DeleteMatching(const Text& pattern);
Text DirectoryPart(const Text& path);
void UpgradeCleanUp();
[[noreturn]] void Finish();
