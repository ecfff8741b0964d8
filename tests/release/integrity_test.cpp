#include "sandbox.h"
#include "stamped.h"

#include "release/integrity.h"

namespace {

using sandbox::Noise;

using stamped::Archive;
using stamped::Lanes;
using stamped::Reference;

class Integrity : public sandbox::Sandbox {
protected:
    bool Passes(const std::string& bytes, long archiveSize) {
        Write("VE170DO.ZIP", bytes);
        return ArchivePasses(TextOf("C:\\VE170DO.ZIP"), static_cast<int32_t>(archiveSize));
    }
    static Lanes Computed() {
        Lanes l;
        for (int k = 0; k < LaneCount; ++k) l[k] = CheckLane[k];
        return l;
    }
};

TEST_F(Integrity, VerdictOverTheCoveredBytes) {
    const std::string good = Archive(30000, 30000 - 70);
    std::string inside = good, beyond = good;
    inside[12345] ^= 1;
    beyond[30000 - 2] ^= 1;   // among the last three bytes, which are never read
    struct Case {
        const char* what;
        const std::string& bytes;
        bool pass;
    } cases[] = {{"intact", good, true}, {"one byte changed", inside, false}, {"after the stamp", beyond, true}};
    for (const Case& c : cases) EXPECT_EQ(Passes(c.bytes, 30000), c.pass) << c.what;
    EXPECT_TRUE(Passes(Archive(30000, 30000 - 70, true), 30000)) << "lower-case digits";
    ReadOnly("VE170DO.ZIP");   // as on a CD: only read, so it passes all the same
    EXPECT_TRUE(ArchivePasses(TextOf("C:\\VE170DO.ZIP"), 30000)) << "read-only";
}

TEST_F(Integrity, CoveredLengthAndItsWindow) {
    struct Case {
        long size, field, covered;   // the stamp's covered length, and what gets covered
        bool pass;
    } cases[] = {
        {20000, 20000 - 8192, 20000 - 8192, true},   // the lowest value kept
        {20000, 20000 - 8193, 20000, false},         // below the window: everything, stamp included
        {20000, 20000, 20000, false},                // the highest value kept
        {20000, 20001, 20000, false},
        {16384 + 100, 16384, 16384, true},           // one block
        {16385 + 100, 16385, 16385, true},           // two: 16,384 and 1
        {100, 0, 0, true},                           // no block at all: the seeds
        {100, -1, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size << " bytes, stamp says " << c.field);
        const std::string bytes = Archive(c.size, c.field);
        EXPECT_EQ(Passes(bytes, c.size), c.pass);
        EXPECT_EQ(Computed(), Reference(bytes, c.covered));
    }
}

TEST_F(Integrity, FailuresWithoutAWholeStamp) {
    EXPECT_FALSE(ArchivePasses(TextOf("C:\\MISSING.ZIP"), 30000));
    EXPECT_FALSE(Passes(Noise(69, 3), 69));
    EXPECT_FALSE(Passes(std::string(), 0));
    // Past 2 GB a DOS size reads negative: the stamp's place and window wrap, nothing overflows.
    EXPECT_FALSE(Passes(Noise(100, 3), INT32_MIN + 50));
}

TEST_F(Integrity, ArchiveShorterThanItsDirectoryEntryEnds) {
    // The stamp is where the larger size says, but the file stops 3 bytes early:
    // the loop runs dry before the covered length is used up.
    const long said = 40000;
    std::string bytes = Archive(said, said);
    bytes.resize(said - 3);
    EXPECT_FALSE(Passes(bytes, said));
    EXPECT_EQ(CoveredLength, 3);
}

// The installer's check against an archive stamped by the release tool.
TEST_F(Integrity, AcceptsWhatTheStampToolWrites) {
    const std::string tool = std::string(BINARY_DIR) + "/tools/vtstamp";
    if (access(tool.c_str(), X_OK) != 0) GTEST_SKIP() << "vtstamp not built";
    if (system("command -v zip >/dev/null") != 0) GTEST_SKIP() << "zip not installed";
    Write("A.TXT", Noise(30000, 1));
    Write("B.TXT", std::string(50000, 'b'));
    ASSERT_EQ(system(("cd '" + root + "' && zip -q -0 VE170DO.ZIP A.TXT B.TXT && '" + tool +
                      "' stamp VE170DO.ZIP").c_str()),
              0);
    const std::string archive = Read("VE170DO.ZIP");
    EXPECT_TRUE(ArchivePasses(TextOf("C:\\VE170DO.ZIP"), static_cast<int32_t>(archive.size())));
    std::string spoilt = archive;
    spoilt[40] ^= 1;
    EXPECT_FALSE(Passes(spoilt, static_cast<long>(archive.size())));
}


}  // namespace
