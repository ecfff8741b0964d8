#include "driver/state.h"
#include "platform/dos.h"
#include "platform/kit.h"
#include "platform/textfile.h"
#include "release/image.h"
#include "screen/cells.h"

Text ReleaseDir;
Text InstallDir;
int32_t ExistingSize;
uint8_t InstallMode = '0';
int32_t ExtractTotal;
int32_t ExtractRemaining;

const char* const ProductFileList[ProductFileCount] = {
    "VT.EXE",     "ROZODEZU.EXE", "ROZODEZU.OVR", "DOZOVU.EXE", "DOZOVU.OVR",
    "VT01*.1*",   "VT03*.1*",     "VT04*.1*",     "VT05*.1*",
};

const char StateFileName[] = "VANTREL.INS";

void LoadState() {
    TextFile f;
    if (!TextOpenRead(f, TextOf(StateFileName))) return;
    if (!TextEof(f)) TextReadLine(f, ReleaseDir);
    if (!TextEof(f)) TextReadLine(f, InstallDir);
    TextClose(f);
}

void SaveState() {
    TextFile f;
    if (!TextCreate(f, TextOf(StateFileName))) return;
    TextWriteLine(f, ReleaseDir);
    TextWriteLine(f, InstallDir);
    TextClose(f);
}

static uint32_t NonNegative(int32_t v) { return v < 0 ? 0u : static_cast<uint32_t>(v); }

// The sum saturates at the largest size: product files past 2 GB together
// would otherwise wrap to a negative sum, read as no room at all. A size past
// 2 GB reads negative in 32 signed bits and counts as the largest too.
void AddExistingSize(const Text& pattern) {
    SearchRec rec;
    if (!DosFindFirst(pattern, AttrArchive, rec)) return;
    const uint32_t size = rec.size < 0 ? static_cast<uint32_t>(INT32_MAX) : static_cast<uint32_t>(rec.size);
    const uint32_t sum = NonNegative(ExistingSize) + size;   // below 2^32
    ExistingSize = sum > static_cast<uint32_t>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(sum);
}

void SumExistingSize() {
    ExistingSize = 0;
    for (uint8_t i = 0; i < ProductFileCount; ++i) AddExistingSize(TextOf(ProductFileList[i]));
}

// Unsigned sums: each term is below 2^31, so neither sum can wrap, and the
// free space at DOS's cap plus product files no longer turns negative.
static uint32_t Need() { return NonNegative(ReleaseSize) + 65536u; }

static uint32_t Room() { return NonNegative(DosFreeSpace()) + NonNegative(ExistingSize); }

bool HasRoomFor() { return Need() <= Room(); }

Text DiskSpaceMessage() {
    const int32_t n = static_cast<int32_t>(Need() / 1024u) - static_cast<int32_t>(Room() / 1024u);
    Text t = TextOf("Insufficient disk space, an additional ");
    TextAddLong(t, n);
    TextAddZ(t, "k is required.");
    return t;
}

void ConsoleLine(const Text& line) { KitOutLn(line); }

void ConsoleLineZ(const char* line) { KitOutLnZ(line); }

void EndWithLine(uint8_t end, const Text& line) {
    ConsoleLine(line);
    DosRunEnds(end, line, DirectoryTotal());
    DosExit(end == EndCancelled ? 0 : 200);
}

void CancelInstall() {
    KitClearWindow();
    ShowCursor();
    EndWithLine(EndCancelled, TextOf("Vantrell installation cancelled."));
}

void RefuseNoRoom() { EndWithLine(EndNoRoom, DiskSpaceMessage()); }
