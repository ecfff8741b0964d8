#include "release/integrity.h"
#include "release/block.h"
#include "release/crc.h"
#include "release/handles.h"
#include "release/layout.h"
#include "screen/furniture.h"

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
