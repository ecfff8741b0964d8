/*
 * Reads, checks and writes the directory record in place, through HeadPeek and HeadPoke on the
 * head buffer. Reading takes a fixed order: head loaded, UnscrambleDirectory once, then
 * CheckDirectory; until that returns DirectorySound, sizes and offsets are just numbers from the
 * file. Writing runs the other way: WriteDirectory lays the record out in the clear and
 * UnscrambleDirectory then scrambles it. The accessors count entries from 1 and check no range.
 */
#include "release/directory.h"
#include "platform/dos.h"

static_assert(static_cast<int>(HeadBufferSize) == static_cast<int>(HeadLength), "the head buffer holds the head exactly");
static_assert(DirNamesField == DirTotalField + 4 && DirSizesField == DirNamesField + NameSlotSize * EntryCount &&
                  DirOffsetsField == DirSizesField + 4 * EntryCount &&
                  DirectorySize == DirOffsetsField + 4 * EntryCount,
              "the directory's fields lie back to back");
static_assert(DirectoryKeyDistance >= DirectorySize && DirectoryKeyDistance <= DirectoryOffset,
              "every directory key byte lies before the directory");
static_assert(EntryCount * EntryKeyStride - 1 < DirectoryOffset,
              "every entry key byte lies before the directory");

// Moved by CheckDirectory's loop: FaultLength and FaultTotal leave the old value, and it ends at
// 19 when all entries pass.
uint8_t FaultEntry;

// Indexed by DirectoryFault, so the order must follow that enum.
const char* const FaultReason[FaultCount] = {
    "the directory holds",
    "the file is shorter than the head that holds the directory",
    "the total is not the file's length",
    "the total ends inside the head",
    "does not start where the one before it ends",
    "has a negative size",
    "runs past the total",
    "the last entry ends before the total",
};

// Lowest byte first in the buffer, so the loop starts at the last one: 2E B5 00 00 gives B52Eh,
// 46,382. A set top bit comes out negative.
static int32_t HeadLong(uint16_t offset) {
    uint32_t v = 0;
    for (uint8_t i = 4; i > 0; --i) v = (v << 8) | HeadPeek(static_cast<uint16_t>(offset + i - 1));
    return static_cast<int32_t>(v);
}

static void PutHeadLong(uint16_t offset, int32_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    for (uint8_t i = 0; i < 4; ++i, v >>= 8) HeadPoke(static_cast<uint16_t>(offset + i), static_cast<uint8_t>(v));
}

// Entry 1's size is at 46,238 and entry 18's at 46,306, just before the first offset at 46,310.
static uint16_t SizeField(uint8_t entry) { return static_cast<uint16_t>(DirectoryOffset + DirSizesField + 4 * (entry - 1)); }
static uint16_t OffsetField(uint8_t entry) { return static_cast<uint16_t>(DirectoryOffset + DirOffsetsField + 4 * (entry - 1)); }
static uint16_t NameField(uint8_t entry) { return static_cast<uint16_t>(DirectoryOffset + DirNamesField + NameSlotSize * (entry - 1)); }

int32_t DirectoryTotal() { return HeadLong(DirectoryOffset + DirTotalField); }
int32_t EntrySize(uint8_t entry) { return HeadLong(SizeField(entry)); }
int32_t EntryOffset(uint8_t entry) { return HeadLong(OffsetField(entry)); }
uint16_t EntryKeyAt(uint8_t entry) { return static_cast<uint16_t>(entry * EntryKeyStride - 1); }
uint8_t EntryKey(uint8_t entry) { return HeadPeek(EntryKeyAt(entry)); }
uint8_t EntryNameByte(uint8_t entry, uint8_t i) { return HeadPeek(static_cast<uint16_t>(NameField(entry) + i)); }

void UnscrambleDirectory() {
    // The keys sit at 5,991..6,372, outside the range being changed, so no step alters a later
    // step's key.
    for (uint16_t p = DirectoryOffset; p < HeadLength; ++p)
        HeadPoke(p, static_cast<uint8_t>(HeadPeek(p) ^ HeadPeek(static_cast<uint16_t>(p - DirectoryKeyDistance))));
}

// The layout extraction and the gauge rely on: entry 1 right after the head,
// each entry where the one before ends, the last one ending at the total.
// at never passes total, so total - at cannot overflow.
DirectoryFault CheckDirectory(int32_t fileLength) {
    const int32_t total = DirectoryTotal();
    if (total != fileLength) return FaultLength;
    if (total < HeadLength) return FaultTotal;
    int32_t at = HeadLength;
    for (FaultEntry = 1; FaultEntry <= EntryCount; ++FaultEntry) {
        const int32_t size = EntrySize(FaultEntry);
        if (EntryOffset(FaultEntry) != at) return FaultOffset;
        // Must precede the next test: a negative size would pass that one and move at backwards.
        // Zero is accepted, and the next entry then shares the offset.
        if (size < 0) return FaultSize;
        if (size > total - at) return FaultPastTotal;
        at += size;
    }
    return at == total ? DirectorySound : FaultShortTotal;
}

void WriteDirectory(const int32_t sizes[EntryCount]) {
    int32_t at = HeadLength;
    for (uint8_t entry = 1; entry <= EntryCount; ++entry) {
        // The whole slot is copied, zero padding included, so nothing of an earlier name stays
        // behind.
        for (uint8_t i = 0; i < NameSlotSize; ++i)
            HeadPoke(static_cast<uint16_t>(NameField(entry) + i), PayloadNames[entry - 1][i]);
        PutHeadLong(SizeField(entry), sizes[entry - 1]);
        PutHeadLong(OffsetField(entry), at);
        at += sizes[entry - 1];
    }
    PutHeadLong(DirectoryOffset + DirTotalField, at);
}
