// LoadReleaseImage and the extraction of all eighteen entries over arbitrary
// release files. The input is everything from the directory on; the 46,000
// bytes before it are a fixed image of noise, since they only serve as keys.
#include <set>
#include <string>
#include <vector>

#include "driver/state.h"
#include "fuzz_rig.h"
#include "release/extract.h"
#include "release/handles.h"
#include "release/image.h"
#include "release/layout.h"

namespace {

enum { MaxPlannedKiB = 4096 };

// The same noise the seed maker uses, so seeds with a valid directory exist.
std::vector<uint8_t> HeadImage() {
    std::vector<uint8_t> head(DirectoryOffset);
    uint32_t seed = 7;
    for (uint8_t& b : head) {
        seed = seed * 1103515245u + 12345u;
        b = static_cast<uint8_t>(seed >> 16);
    }
    for (int i = 1; i <= EntryCount; ++i)   // keys that change every byte
        if (head[i * EntryKeyStride - 1] == 0) head[i * EntryKeyStride - 1] = 0x5A;
    return head;
}

std::set<std::string> PayloadSet() {
    std::set<std::string> names;
    for (int i = 0; i < EntryCount; ++i)
        names.insert(std::string(reinterpret_cast<const char*>(PayloadNames[i] + 1), PayloadNames[i][0]));
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::vector<uint8_t> head = HeadImage();
    static const std::set<std::string> payload = PayloadSet();
    std::vector<uint8_t> file(head);
    file.insert(file.end(), data, data + size);

    rig::Start();
    rig::Spill("REL/VE170DO.EXE", file.data(), file.size());
    HostSetProgramPath(rig::Host("REL/VE170DO.EXE").c_str());
    const ReleaseOutcome outcome = LoadReleaseImage();
    rig::Check(file.size() >= HeadLength || outcome == ReleaseEmpty, "a short release file loads");
    if (outcome == ReleaseValid) {
        // Only a directory that lays the entries out back to back over the
        // whole file passes (64-bit here, independent of the installer's way).
        int64_t at = HeadLength;
        for (uint8_t entry = 1; entry <= EntryCount; ++entry) {
            rig::Check(EntryOffset(entry) == at && EntrySize(entry) >= 0, "a broken layout was accepted");
            at += EntrySize(entry);
        }
        rig::Check(at == static_cast<int64_t>(file.size()), "entries that do not end at the file's end were accepted");
        // Sizes far beyond the file only repeat the short-read loop, for
        // seconds per input: such inputs are left out of the corpus.
        uint32_t planned = 0;
        for (uint8_t entry = 1; entry <= EntryCount; ++entry)
            if (EntrySize(entry) > 0) planned += static_cast<uint32_t>(EntrySize(entry)) >> 10;
        if (planned > MaxPlannedKiB) {
            CloseHandle(ReleaseHandle);
            return -1;
        }
        // As the driver sets the gauge's counters before the pages.
        ExtractTotal = ReleaseSize;
        ExtractRemaining = static_cast<int32_t>(static_cast<uint32_t>(ReleaseSize) -
                                                static_cast<uint32_t>(EntryOffset(1)));
        for (uint16_t entry = 1; entry <= EntryCount; ++entry) ExtractEntry(entry);
        CloseHandle(ReleaseHandle);
    }

    for (const std::string& name : rig::Names("OUT"))
        rig::Check(payload.count(name) == 1, "a file other than the eighteen was written");
    rig::Check(rig::Names("REL") == std::set<std::string>{"VE170DO.EXE"}, "the release folder changed");
    rig::Check(rig::Names("") == std::set<std::string>{"OUT", "REL"}, "a file was written outside C:\\OUT");
    rig::ClearOut();
    return 0;
}
