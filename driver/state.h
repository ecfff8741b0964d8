// The run's one global record and the small shared operations of the driver.
#pragma once
#include <stdint.h>
#include "platform/text.h"

extern Text ReleaseDir;
extern Text InstallDir;
extern int32_t ExistingSize;
extern uint8_t InstallMode;          // '0' fresh, '1' upgrade
extern int32_t ExtractTotal;
extern int32_t ExtractRemaining;

enum { ProductFileCount = 9 };
extern const char* const ProductFileList[ProductFileCount];

extern const char StateFileName[];   // "VANTREL.INS"

void LoadState();
void SaveState();
void AddExistingSize(const Text& pattern);
void SumExistingSize();              // ExistingSize := 0, then every ProductFileList entry
bool HasRoomFor();
Text DiskSpaceMessage();
void ConsoleLine(const Text& line);
void ConsoleLineZ(const char* line);
// The run ends with a console line; the platform is told why (RunEnd).
[[noreturn]] void EndWithLine(uint8_t end, const Text& line);
[[noreturn]] void CancelInstall();
[[noreturn]] void RefuseNoRoom();    // the disk-space message as a console line, exit 200
