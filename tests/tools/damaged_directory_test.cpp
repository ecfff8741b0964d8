// Damaged release directories through the installer's own load and through
// `vtpack inspect`: whatever the installer refuses the tool refuses, and both
// name the same reason. The reasons are spelt out here, not taken from the
// reader, so a reader that lost a rule would show.
#include "tests/release/sandbox.h"

#include <sys/wait.h>

#include "release/image.h"

namespace {

using sandbox::Directory;
using sandbox::Edited;
using sandbox::Release;

const std::string Vtpack = std::string(BINARY_DIR) + "/tools/vtpack";

Release Small() {
    Release r;
    for (int i = 0; i < EntryCount; ++i) r.payload[i] = sandbox::Noise(200 + 3 * i, 60 + i);
    return r;
}

// The installer's reason as vtpack words it: the entry and its name first.
std::string InstallerReason() {
    if (ReleaseFault != FaultOffset && ReleaseFault != FaultSize && ReleaseFault != FaultPastTotal)
        return FaultReason[ReleaseFault];
    const uint8_t* slot = PayloadNames[FaultEntry - 1];
    return "entry " + std::to_string(FaultEntry) + " (" +
           std::string(reinterpret_cast<const char*>(slot + 1), slot[0]) + ") " + FaultReason[ReleaseFault];
}

// vtpack's exit status and its verdict lines (FAILED or note), without the tag.
std::pair<int, std::string> Inspect(const std::string& path) {
    std::string out;
    FILE* p = popen(("'" + Vtpack + "' inspect '" + path + "' 2>&1").c_str(), "r");
    char line[512];
    while (p && fgets(line, sizeof line, p)) {
        std::string l(line);
        if (!l.empty() && l.back() == '\n') l.pop_back();
        if (l.rfind("FAILED  ", 0) == 0 || l.rfind("note    ", 0) == 0) out += l.substr(8) + "\n";
        else if (l.rfind("vtpack: ", 0) == 0) out += l.substr(8) + "\n";
    }
    const int status = p ? pclose(p) : -1;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

class DamagedDirectory : public sandbox::Sandbox {};

TEST_F(DamagedDirectory, InstallerAndInspectRefuseAlikeForTheSameReason) {
    const std::string good = Small().Bytes();
    const int32_t length = static_cast<int32_t>(good.size());
    struct Case {
        const char* what;
        std::string bytes;
        ReleaseOutcome outcome;
        const char* reason;   // what both say; "" for a sound directory
    } cases[] = {
        {"as packed", good, ReleaseValid, ""},
        {"a negative size, offsets chained",
         Edited(good, [](Directory& d) {
             d.size[4] = -3;
             d.size[5] += 3;
             sandbox::Chain(d);
         }),
         ReleaseInvalid, "entry 5 (VT03.170) has a negative size"},
        {"a gap before entry 9", Edited(good, [](Directory& d) { d.offset[8] += 1; }), ReleaseInvalid,
         "entry 9 (SAMPLES.ZIP) does not start where the one before it ends"},
        {"entry 4 overlapping entry 3", Edited(good, [](Directory& d) { d.offset[3] -= 5; }), ReleaseInvalid,
         "entry 4 (VT02.170) does not start where the one before it ends"},
        {"entry 1 not at the head's end", Edited(good, [](Directory& d) { d.offset[0] = 0; }), ReleaseInvalid,
         "entry 1 (VT.EXE) does not start where the one before it ends"},
        {"an entry past the total", Edited(good, [](Directory& d) { d.size[11] += 100000; }), ReleaseInvalid,
         "entry 12 (EXTRAS.LST) runs past the total"},
        {"the last entry short of the total", Edited(good, [](Directory& d) { d.size[17] -= 1; }),
         ReleaseInvalid, "the last entry ends before the total"},
        {"a total that is not the length", Edited(good, [](Directory& d) { d.total += 1; }), ReleaseInvalid,
         "the total is not the file's length"},
        {"a byte appended", good + '\0', ReleaseInvalid, "the total is not the file's length"},
        {"a total inside the head, the file as long",
         Edited(good.substr(0, HeadLength), [](Directory& d) { d.total = HeadLength; }), ReleaseInvalid,
         "entry 1 (VT.EXE) runs past the total"},
        {"cut inside the head", good.substr(0, HeadLength - 1), ReleaseEmpty,
         "the file is shorter than the head that holds the directory"},
        // The names come from the installer's own table: a bad one refuses nothing.
        {"a bad name", [&] {
             std::string b = good;
             b[DirectoryOffset + DirNamesField + 1] ^= 0x20;
             return b;
         }(), ReleaseValid, "the names are not the installer's PayloadNames; it installs under its own"},
        {"a bad name length", [&] {
             std::string b = good;
             b[DirectoryOffset + DirNamesField + NameSlotSize * 7] ^= 0x7F;
             return b;
         }(), ReleaseValid, "the names are not the installer's PayloadNames; it installs under its own"},
    };
    ASSERT_GT(length, HeadLength);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlaceRelease(c.bytes);
        const ReleaseOutcome outcome = LoadReleaseImage();
        if (ReleaseHandle >= 0) DosClose(ReleaseHandle);
        EXPECT_EQ(outcome, c.outcome);
        const auto [code, said] = Inspect(Host("REL/VE170DO.EXE"));
        EXPECT_EQ(code, c.outcome == ReleaseValid ? 0 : 1);
        if (c.outcome == ReleaseValid) {
            EXPECT_EQ(ReleaseFault, DirectorySound);
            EXPECT_EQ(said, *c.reason ? std::string(c.reason) + "\n" : "");
            continue;
        }
        EXPECT_EQ(InstallerReason(), c.reason);
        // vtpack puts the file's name and length before a short file's reason.
        const std::string tail = std::string(c.reason) + "\n";
        ASSERT_GE(said.size(), tail.size()) << said;
        EXPECT_EQ(said.substr(said.size() - tail.size()), tail) << said;
        EXPECT_EQ(said.find('\n'), said.size() - 1) << said;   // one reason, no more
    }
}

}  // namespace
