#include "release/image.h"
#include "release/block.h"
#include "release/handles.h"
#include "release/layout.h"
#include "platform/dos.h"

int16_t ReleaseHandle = -1;
int32_t ReleaseSize = 0;
uint8_t BlockBuffer[ChunkSize];

static int32_t HeadLong(uint16_t offset) {
    uint32_t v = 0;
    for (uint8_t i = 4; i > 0; --i) v = (v << 8) | HeadPeek(static_cast<uint16_t>(offset + i - 1));
    return static_cast<int32_t>(v);
}

int32_t DirectoryTotal() { return HeadLong(DirectoryOffset + DirTotalField); }

int32_t EntrySize(uint8_t entry) {
    return HeadLong(static_cast<uint16_t>(DirectoryOffset + DirSizesField + 4 * (entry - 1)));
}

int32_t EntryOffset(uint8_t entry) {
    return HeadLong(static_cast<uint16_t>(DirectoryOffset + DirOffsetsField + 4 * (entry - 1)));
}

uint8_t EntryKey(uint8_t entry) { return HeadPeek(static_cast<uint16_t>(entry * EntryKeyStride - 1)); }

Text PayloadName(uint8_t entry) {
    const uint8_t* slot = PayloadNames[entry - 1];
    return TextOfBytes(slot + 1, slot[0]);
}

void UnscrambleDirectory() {
    for (uint16_t p = DirectoryOffset; p < HeadLength; ++p)
        HeadPoke(p, static_cast<uint8_t>(HeadPeek(p) ^ HeadPeek(static_cast<uint16_t>(p - DirectoryKeyDistance))));
}

// The layout extraction and the gauge rely on: entry 1 right after the head,
// each entry where the one before ends, the last one ending at the total.
// at never passes total, so total - at cannot overflow.
static bool LayoutHolds() {
    const int32_t total = DirectoryTotal();
    if (total < HeadLength) return false;
    int32_t at = HeadLength;
    for (uint8_t i = 1; i <= EntryCount; ++i) {
        const int32_t size = EntrySize(i);
        if (EntryOffset(i) != at || size < 0 || size > total - at) return false;
        at += size;
    }
    return at == total;
}

ReleaseOutcome LoadReleaseImage() {
    Text path;
    DosProgramPath(path);
    ReleaseHandle = OpenHandle(path);
    // The size comes from the directory entry, not from the open handle.
    SearchRec rec;
    bool found = DosFindFirst(path, AttrArchive, rec);
    ReleaseSize = found ? rec.size : 0;
    if (ReleaseHandle < 0) return ReleaseUnopenable;
    if (DosReadHead(ReleaseHandle, HeadLength) != HeadLength) return ReleaseEmpty;
    UnscrambleDirectory();
    if (!found || DirectoryTotal() != ReleaseSize || !LayoutHolds()) return ReleaseInvalid;
    return ReleaseValid;
}

Text ArchiveName() {
    Text name = TextLeft(TextOf(ReleaseFileName), 8);
    TextAddZ(name, "ZIP");
    return name;
}
