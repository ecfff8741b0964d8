// The pages the driver calls in turn.
#pragma once
#include <stdint.h>
#include "platform/text.h"

void WelcomeScreen();
void ShowBanner();
Text LogoRow(uint8_t n);
Text UnscrambleText(const Text& stored, uint8_t key);

void ProbeBootConfig();
bool BootConfigHasFossil();   // what the last probe found

// The integrity test's pages: the test under way, then the warning when it fails.
void RunIntegrityTest(const Text& archiveName, int32_t archiveSize);

void AgreeAndLocate();
void AgreeToTerms();
void LocateRelease();

uint8_t ChooseInstallDir();
bool CanWriteIn(const Text& directory);
bool ChangeToDirectory(const Text& path);   // drive first, then the directory; false when it failed

void PrepareUpgrade();
void ZipFiles(const Text& archive, const Text& files);
