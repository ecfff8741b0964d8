#include "release/extract.h"
#include "release/block.h"
#include "release/handles.h"
#include "release/image.h"
#include "release/layout.h"
#include "driver/state.h"
#include "platform/dos.h"
#include "screen/furniture.h"

bool EntryFailed[19];

bool AnyEntryFailed() {
    for (uint8_t i = 1; i <= EntryCount; ++i)
        if (EntryFailed[i]) return true;
    return false;
}

static int32_t Minus(int32_t a, int32_t b) {
    // Wraps like the 32-bit registers do instead of being undefined.
    return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

bool ExtractEntry(uint16_t entry) {
    const uint8_t i = static_cast<uint8_t>(entry);
    const Text name = PayloadName(i);
    const int16_t out = CreateHandle(name);
    bool failed = out < 0;
    SeekHandle(ReleaseHandle, EntryOffset(i));
    const int32_t size = EntrySize(i);
    // A negative size is one pass of nothing: the loop must still end.
    int32_t left = size < 0 ? 0 : size;
    if (size < 0) failed = true;
    const uint8_t key = EntryKey(i);
    int32_t got = 0;
    do {
        // A break: this file goes (half a program is worse than none).
        if (DosBreakSeen()) {
            if (out >= 0) {
                CloseHandle(out);
                DosDelete(name);
            }
            return false;
        }
        // One transfer of up to a block; the gauge still steps once for each
        // chunk of it, by what DOS's chunk-sized writes would have stored.
        const int32_t asked = left > BlockSize ? BlockSize : left;
        left -= asked;
        const int32_t n = ReadBlock(ReleaseHandle, asked);
        got += n;
        XorBytes(BlockBuffer, key, n);
        const int32_t w = out < 0 ? 0 : WriteBlock(out, n);
        if (w != n) failed = true;
        int32_t at = 0;
        do {
            const int32_t stored = w - at < 0 ? 0 : w - at > ChunkSize ? ChunkSize : w - at;
            ExtractRemaining = Minus(ExtractRemaining, stored);
            SetProgress(GaugeCells(Minus(ExtractTotal, ExtractRemaining), ExtractTotal));
            at += ChunkSize;
        } while (at < asked);
    } while (left != 0);
    if (got != size) failed = true;
    if (out >= 0) {
        CloseHandle(out);
        // The file gets the release date even when it was written short; a
        // file of that name the create refused (hidden, system) is the
        // user's and keeps its date.
        const int16_t again = OpenHandle(name);
        if (again >= 0) {
            DosSetFileTime(again, ReleaseTimeWord, ReleaseDateWord);
            CloseHandle(again);
        }
    }
    EntryFailed[i] = failed;
    return true;
}
