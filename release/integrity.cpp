#include "release/integrity.h"
#include "release/block.h"
#include "release/crc.h"
#include "release/handles.h"
#include "release/image.h"
#include "release/layout.h"
#include "driver/state.h"
#include "platform/kit.h"
#include "screen/cells.h"
#include "screen/furniture.h"
#include "screen/keys.h"

int32_t CoveredLength;
uint16_t CheckLane[4];

bool CheckArchive(int16_t handle) {
    const int32_t total = CoveredLength;
    SeekHandle(handle, 0);
    for (uint8_t k = 0; k < LaneCount; ++k) CheckLane[k] = LaneSeed[k];
    while (CoveredLength > 0) {
        const uint16_t chunk =
            CoveredLength > ChunkSize ? static_cast<uint16_t>(ChunkSize) : static_cast<uint16_t>(CoveredLength);
        const uint16_t n = ReadHandle(handle, chunk, BlockBuffer);
        // The archive got shorter than its directory entry said: nothing more will come.
        if (n == 0) return false;
        LanesBlock(CheckLane, LaneSkip, LaneMask, BlockBuffer, n);
        CoveredLength -= n;
        SetProgress(GaugeCells(total - CoveredLength, total));
    }
    return true;
}

// A size past 2 GB reads negative; what lies below it wraps as 32-bit
// arithmetic does rather than overflowing.
static int32_t StampAt(int32_t size) {
    return static_cast<int32_t>(static_cast<uint32_t>(size) - static_cast<uint32_t>(StampDistance));
}

bool ArchivePasses(const Text& path, int32_t archiveSize) {
    // Only read: an archive on a read-only medium must not fail as if modified.
    const int16_t handle = OpenReadHandle(path);
    if (handle <= 0) return false;
    bool complete = false;
    bool stampRead = false;
    uint8_t stamp[StampBytes];
    SeekHandle(handle, StampAt(archiveSize));
    if (ReadHandle(handle, StampBytes, stamp) == StampBytes) {
        stampRead = true;
        CoveredLength = StampCovered(stamp, archiveSize);
        complete = CheckArchive(handle);
    }
    CloseHandle(handle);
    if (!stampRead || !complete) return false;
    for (uint8_t k = 0; k < LaneCount; ++k)
        if (StampLane(stamp, k) != CheckLane[k]) return false;
    return true;
}

static void Leave() {
    KitClearWindow();
    HideCursor();
}

static void ShowWarningPage() {
    DrawPageHeader("SOFTWARE INSTALLATION");
    PutTextZ("WARNING!", 5, 5, ColourHighlight);
    PutTextZ("The release has FAILED the integrity test.  This means that it has", 7, 5, ColourNormal);
    PutTextZ("FAILED", 7, 21, ColourHighlight);
    PutTextZ("been modified by someone and is not the original release that left", 8, 5, ColourNormal);
    PutTextZ("the author's system.  This could indicate any number of things,", 9, 5, ColourNormal);
    PutTextZ("including the possibility that a VIRUS has been introduced to this", 10, 5, ColourNormal);
    PutTextZ("VIRUS", 10, 38, ColourHighlight);
    PutTextZ("copy.", 11, 5, ColourNormal);
    BoxedText(TextOf("Do you wish to continue with the installation anyway?"), 16, 10);
    ShowStatusZ("\x01RELEASE FILE CORRUPT: F10\x01-Install anyway, \x01" "ESC\x01-Cancel");
}

void RunIntegrityTest(const Text& archiveName, int32_t archiveSize) {
    DrawPageHeader("SOFTWARE INSTALLATION");
    PutTextZ("The release is now being tested for modifications.  Vantrell should", 5, 5, ColourNormal);
    PutTextZ("always be distributed in its original form.  This test was designed", 6, 5, ColourNormal);
    Text line = TextOf("to discourage modifications or additions to ");
    TextAdd(line, ArchiveName());
    TextAddChar(line, '.');
    PutText(line, 7, 5, ColourNormal);
    DrawProgressBox("INTEGRITY TEST");
    ShowStatusZ("\x01INTEGRITY TEST: \x01Please wait!");

    Text path = ReleaseDir;
    TextAddChar(path, '\\');
    TextAdd(path, archiveName);
    if (ArchivePasses(path, archiveSize)) {
        Leave();
        return;
    }
    ShowWarningPage();
    DiscardTypeahead();
    for (;;) {
        const uint8_t key = ReadKey();
        if (key == KeyEsc) CancelInstall();
        if (key == KeyF10) break;
    }
    Leave();
}
