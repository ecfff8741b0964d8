// The integrity test over arbitrary archives: once with the archive's own
// size, as the directory search reports it, and once with a size a little
// larger, as when the archive got shorter after the search.
#include "fuzz_rig.h"
#include "release/integrity.h"
#include "screen/furniture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rig::Start();
    rig::Spill("OUT/VE170DO.ZIP", data, size);
    const Text path = TextOf("C:\\OUT\\VE170DO.ZIP");
    const rig::Snapshot before;

    CoveredLength = 0;
    const bool passed = ArchivePasses(path, static_cast<int32_t>(size));
    rig::Check(!passed || size >= StampDistance, "an archive without room for its stamp passed");
    rig::Check(CoveredLength <= 0, "the covered length was not used up");
    const int32_t longer = static_cast<int32_t>(size) + 1 + (size ? data[0] % 80 : 0);
    // With fewer bytes than the size promises the stamp or a block comes up short.
    rig::Check(!ArchivePasses(path, longer) || longer - StampDistance + StampBytes <= static_cast<int32_t>(size),
               "an archive shorter than its size passed");

    // Only the gauge may change.
    rig::Check(before.SameOutside(ProgressRow, ProgressColumn, ProgressCells), "a cell outside the gauge changed");
    rig::ClearOut();
    return 0;
}
