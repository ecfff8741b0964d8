// LoadState over arbitrary state files: the two directories are the file's
// first two lines, as a DOS text file reads them.
#include <string>

#include "driver/state.h"
#include "fuzz_rig.h"

namespace {

// Line k (0-based) of the bytes: lines end at CR, a LF right after it is
// skipped, Ctrl-Z ends the file, a line keeps its first 255 characters, and
// one that finds no CR within 510 bytes is the last.
bool LineOf(const uint8_t* data, size_t size, int k, std::string& out) {
    size_t i = 0;
    for (int n = 0;; ++n) {
        if (i >= size || data[i] == 26) return false;
        std::string line;
        const size_t start = i;
        while (i < size && i - start < 510 && data[i] != 13 && data[i] != 26) {
            if (line.size() < 255) line += static_cast<char>(data[i]);
            ++i;
        }
        if (i - start == 510) size = i;   // nothing after it is read
        if (i < size && data[i] == 13) {
            ++i;
            if (i < size && data[i] == 10) ++i;
        }
        if (n == k) {
            out = line;
            return true;
        }
    }
}

std::string Str(const Text& t) { return std::string(reinterpret_cast<const char*>(t.c), t.len); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    rig::Start();
    rig::Spill("OUT/VANTREL.INS", data, size);
    TextSetZ(ReleaseDir, "untouched-1");
    TextSetZ(InstallDir, "untouched-2");
    LoadState();

    std::string first = "untouched-1", second = "untouched-2";
    LineOf(data, size, 0, first);
    LineOf(data, size, 1, second);
    rig::Check(Str(ReleaseDir) == first, "ReleaseDir is not the first line");
    rig::Check(Str(InstallDir) == second, "InstallDir is not the second line");
    rig::Check(rig::Names("OUT").size() == 1, "reading the state file wrote a file");
    rig::ClearOut();
    return 0;
}
