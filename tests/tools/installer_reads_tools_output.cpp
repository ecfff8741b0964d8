// The installer's own code reading what the release tools wrote: the packed
// sample release and the stamped sample archive.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/host/host.h"
#include "platform/kit.h"
#include "platform/text.h"
#include "release/image.h"
#include "release/integrity.h"
#include "release/layout.h"
#include "screen/cells.h"

namespace {

const std::string Sample = std::string(BINARY_DIR) + "/sample";

int32_t SizeOf(const std::string& path) {
    struct stat st;
    // A file that cannot be examined gives -1, which keeps it apart from an empty file's 0.
    return stat(path.c_str(), &st) == 0 ? static_cast<int32_t>(st.st_size) : -1;
}

class ToolsOutput : public ::testing::Test {
protected:
    void SetUp() override {
        HostReset();
        // Makes the sample folder drive S:, the drive used in the DOS path of the archive test.
        HostMapDrive('S', Sample.c_str());
        HostSetFreeSpace(1LL << 30);
        KitStart();
        DetectDisplay();
    }
};

TEST_F(ToolsOutput, InstallerLoadsTheSampleRelease) {
    // LoadReleaseImage takes no path, so the release is named here, before the load.
    HostSetProgramPath((Sample + "/VE170DO.EXE").c_str());
    ASSERT_EQ(LoadReleaseImage(), ReleaseValid);
    // Tied to the sample's exact length; a sample of another size needs a new number here.
    EXPECT_EQ(ReleaseSize, 2120169);
    int32_t offset = HeadLength;
    for (uint8_t i = 1; i <= EntryCount; ++i) {
        // Room for an 8.3 name, 8 + 1 + 3 characters, and the closing zero.
        char name[13];
        TextToZ(PayloadName(i), name);
        SCOPED_TRACE(name);
        // Entries must lie end to end from the head onwards. The running offset checks each start,
        // and its final value shows that nothing follows the last entry.
        EXPECT_EQ(EntryOffset(i), offset);
        EXPECT_EQ(EntrySize(i), SizeOf(Sample + "/files/" + name));
        offset += EntrySize(i);
    }
    EXPECT_EQ(offset, ReleaseSize);
}

TEST_F(ToolsOutput, InstallerIntegrityTestAcceptsTheStampAndOnlyIt) {
    const std::string archive = Sample + "/VE170DO.ZIP";
    const int32_t size = SizeOf(archive);
    ASSERT_GT(size, 0);
    EXPECT_TRUE(ArchivePasses(TextOf("S:\\VE170DO.ZIP"), size));

    // A copy with one covered byte changed fails the installer's test.
    const std::string folder = std::string(BINARY_DIR) + "/tools-spoiled";
    ASSERT_EQ(system(("rm -rf '" + folder + "' && mkdir -p '" + folder + "' && cp '" + archive + "' '" +
                      folder + "/'").c_str()),
              0);
    FILE* f = fopen((folder + "/VE170DO.ZIP").c_str(), "r+b");
    ASSERT_NE(f, nullptr);
    fseek(f, size / 2, SEEK_SET);
    const int old = fgetc(f);
    // Reading moved the position on by one, and C requires a reposition between reading and
    // writing the same stream.
    fseek(f, size / 2, SEEK_SET);
    // Flipping one bit guarantees a different byte while the length stays the same, so only the
    // content can fail the test.
    fputc(old ^ 0x20, f);
    fclose(f);
    HostMapDrive('T', folder.c_str());
    EXPECT_FALSE(ArchivePasses(TextOf("T:\\VE170DO.ZIP"), size));
    system(("rm -rf '" + folder + "'").c_str());
}

}  // namespace
