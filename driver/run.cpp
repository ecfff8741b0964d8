/*
 * Carries one installation from start-up to exit. The steps share the globals of the driver state,
 * so their order matters: the release image is loaded before its size is used, and the install
 * mode is chosen before the upgrade steps read it. A refusal or a cancel ends the program on the
 * spot instead of returning here.
 */
#include "driver/run.h"
#include "dialogs/dialogs.h"
#include "driver/finish.h"
#include "driver/state.h"
#include "platform/dos.h"
#include "platform/kit.h"
#include "release/extract.h"
#include "release/image.h"
#include "release/layout.h"
#include "screen/cells.h"

static const char* const OutcomeLines[] = {
    "",                              // ReleaseValid
    "Unable to open release file",   // ReleaseUnopenable
    "Release file empty",            // ReleaseEmpty
    "Release file invalid",          // ReleaseInvalid
};
static_assert(EndUnopenable + ReleaseInvalid - ReleaseUnopenable == EndInvalid,
              "the refusals of the release in the same order as its outcomes");

void RunInstaller() {
    KitStart();
    DosCancel = CancelInstall;
    ReleaseDir.len = 0;
    InstallDir.len = 0;
    DosCurrentDir(ReleaseDir);
    LoadState();
    if (DosParamCount() > 0) EndWithLine(EndParameters, TextOf("No parameters are applicable"));
    DetectDisplay();
    const ReleaseOutcome outcome = LoadReleaseImage();
    // The outcome's distance from ReleaseUnopenable is added to EndUnopenable, so ReleaseInvalid
    // ends as EndInvalid.
    if (outcome != ReleaseValid)
        EndWithLine(static_cast<uint8_t>(EndUnopenable + outcome - ReleaseUnopenable), TextOf(OutcomeLines[outcome]));
    SumExistingSize();
    if (!HasRoomFor()) RefuseNoRoom();
    ExtractTotal = ReleaseSize;
    // What precedes the first entry is not extracted, so it is left out of the remaining count.
    ExtractRemaining = static_cast<int32_t>(static_cast<uint32_t>(ReleaseSize) -
                                            static_cast<uint32_t>(EntryOffset(1)));

    WelcomeScreen();
    ProbeBootConfig();
    AgreeAndLocate();
    InstallMode = ChooseInstallDir();
    PrepareUpgrade();
    if (InstallMode > '0') UpgradeCleanUp();
    ConsoleLine(TextOf(""));
    for (uint16_t entry = 1; entry <= EntryCount; ++entry) ExtractEntry(entry);
    Finish();
}
