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

void RunInstaller() {
    KitStart();
    ReleaseDir.len = 0;
    InstallDir.len = 0;
    DosCurrentDir(ReleaseDir);
    LoadState();
    if (DosParamCount() > 0) {
        ConsoleLineZ("No parameters are applicable");
        DosExit(200);
    }
    DetectDisplay();
    const ReleaseOutcome outcome = LoadReleaseImage();
    if (outcome != ReleaseValid) {
        ConsoleLineZ(OutcomeLines[outcome]);
        DosExit(200);
    }
    SumExistingSize();
    if (!HasRoomFor()) RefuseNoRoom();
    ExtractTotal = ReleaseSize;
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
