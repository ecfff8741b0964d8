/*
 * Runs ExtractEntry over small generated releases and compares the files, dates, failure flags and
 * progress gauge that result. The fixture holds the release being built, and Load makes it the
 * running program's own file, so payload changes have to come before Load. ExtractEntry and
 * EntryFailed count entries from 1, payload and PayloadNames from 0. The gauge counters, the
 * loaded head and the failure flags are globals shared with the code under test, which is why
 * SetUp and Load set them afresh.
 */
#include "sandbox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include "driver/state.h"
#include "platform/host/keyboard.h"
#include "release/extract.h"
#include "release/image.h"
#include "screen/furniture.h"

namespace {

using sandbox::Noise;
using sandbox::Release;

class Extract : public sandbox::Sandbox {
protected:
    Release release;

    void SetUp() override {
        Sandbox::SetUp();
        // Each entry gets its own length and seed, 50 bytes for entry 1 and 53 for entry 2, so
        // data unpacked under the wrong name shows up as a mismatch.
        for (int i = 0; i < EntryCount; ++i) release.payload[i] = Noise(50 + 3 * i, 90 + i);
        // A flag set by an earlier test in the same process would otherwise still be standing.
        memset(EntryFailed, 0, sizeof EntryFailed);
    }

    // The release as the running program's file, loaded, and the gauge's start values.
    void Load() {
        PlaceRelease(release.Bytes());
        ASSERT_EQ(LoadReleaseImage(), ReleaseValid);
        ExtractTotal = ReleaseSize;
        // The head counts as done from the start, so only the bytes from entry 1 onwards remain.
        ExtractRemaining = ReleaseSize - EntryOffset(1);
    }

    // Counts lit cells from the left and stops at the first one not in the field colour, so a cell
    // lit beyond a gap is not counted. MapColour makes the comparison hold on either kind of
    // screen.
    static int Cells() {
        int n = 0;
        while (n < ProgressCells && CellAttr(ProgressRow, ProgressColumn + n) == MapColour(ColourField)) ++n;
        return n;
    }

    // Gives the modification time in local time. A file that is not there yields "missing", which
    // then fails the comparison with a readable message.
    std::string Stamp(const std::string& rel) const {
        struct stat st;
        if (stat(Host(rel).c_str(), &st) != 0) return "missing";
        struct tm t;
        localtime_r(&st.st_mtime, &t);
        char s[32];
        snprintf(s, sizeof s, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                 t.tm_hour, t.tm_min, t.tm_sec);
        return s;
    }
};

TEST_F(Extract, EveryEntryWholeAndStamped) {
    release.payload[0] = "";                       // one pass of nothing
    release.payload[1] = Noise(16384, 1);          // one chunk
    release.payload[2] = Noise(16385, 2);          // two: 16,384 and 1
    Write("VT.EXE", Noise(70000, 3));              // longer than what replaces it
    Load();
    for (uint16_t i = 1; i <= EntryCount; ++i) ExtractEntry(i);
    for (int i = 0; i < EntryCount; ++i) {
        // Payload names carry their length in byte 0 and their text from byte 1.
        const std::string name(reinterpret_cast<const char*>(PayloadNames[i] + 1), PayloadNames[i][0]);
        SCOPED_TRACE(name);
        // Comparing inside EXPECT_TRUE keeps up to 16,385 bytes of binary out of a failure
        // message; the length is printed instead.
        EXPECT_TRUE(Read(name) == release.payload[i]) << Read(name).size() << " bytes";
        EXPECT_EQ(Stamp(name), "1999-12-15 08:00:00");
        EXPECT_FALSE(EntryFailed[i + 1]);
    }
    EXPECT_FALSE(AnyEntryFailed());
    EXPECT_EQ(ExtractRemaining, 0);
    EXPECT_EQ(Cells(), ProgressCells);
}

// A Ctrl+C typed at the terminal while an entry is written: that file goes,
// even the user's own of that name that the create truncated; the entries
// before it stay whole.
TEST_F(Extract, ABreakRemovesTheFileBeingWritten) {
    release.payload[1] = Noise(40000, 7);   // three chunks
    Write("VTUTIL.EXE", "the user's old utility");
    Load();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    KeyboardStart(fds[0]);
    // Nothing is in the pipe yet, so entry 1 runs to its end and reports true.
    EXPECT_TRUE(ExtractEntry(1));
    // Byte 3 is Ctrl+C. It is already waiting when entry 2 starts, so the outcome does not depend
    // on timing.
    ASSERT_EQ(write(fds[1], "\x03", 1), 1);
    EXPECT_FALSE(ExtractEntry(2));
    // The keyboard reads from fds[0], so it is reset before that descriptor is closed.
    KeyboardReset();
    close(fds[0]);
    close(fds[1]);
    EXPECT_TRUE(Read("VT.EXE") == release.payload[0]);
    EXPECT_FALSE(EntryFailed[1]);
    EXPECT_FALSE(Exists("VTUTIL.EXE"));
}

TEST_F(Extract, GaugeCountsTheHeadToo) {
    // 2,120,169 bytes in all; entry 1 fits in one chunk.
    const int32_t payload = 2120169 - HeadLength;
    release.payload[0] = Noise(1000, 5);
    int32_t left = payload - 1000;
    for (int i = 1; i < EntryCount; ++i) {
        // Shares what is left evenly among the entries still to fill. The last one takes the
        // remainder, so rounding cannot make the total miss 2,120,169.
        const int32_t n = i == EntryCount - 1 ? left : left / (EntryCount - i);
        release.payload[i] = std::string(n, 'x');
        left -= n;
    }
    Load();
    ASSERT_EQ(ReleaseSize, 2120169);
    ExtractEntry(1);
    // Entry 1 adds only 1,000 bytes, under 0.05 percent of the total, so the lit cell is owed to
    // the head.
    EXPECT_EQ(Cells(), 1);
    for (uint16_t i = 2; i <= EntryCount; ++i) ExtractEntry(i);
    EXPECT_EQ(Cells(), ProgressCells);
    EXPECT_EQ(ExtractRemaining, 0);
}

TEST_F(Extract, ReadOnlyTargetKeepsItsContents) {
    Write("VT01.170", "old contents");
    ReadOnly("VT01.170");
    Load();
    for (uint16_t i = 1; i <= EntryCount; ++i) ExtractEntry(i);
    EXPECT_EQ(Read("VT01.170"), "old contents");
    // VT01.170 is entry 3, whose data is payload[2].
    EXPECT_TRUE(EntryFailed[3]);
    for (int i = 1; i <= EntryCount; ++i)
        if (i != 3) EXPECT_FALSE(EntryFailed[i]) << i;
    EXPECT_TRUE(Read("VT02.170") == release.payload[3]);
    EXPECT_EQ(ExtractRemaining, EntrySize(3));   // its bytes never reached the disk
    EXPECT_LT(Cells(), ProgressCells);
}

// A file of a payload name that the create refuses is the user's: it keeps
// its contents and its date, and is named as not written.
TEST_F(Extract, AFileThatWasNotCreatedKeepsItsDate) {
    struct Case {
        const char* name;
        uint8_t entry;
        uint8_t attr;
    } cases[] = {
        {"VT.EXE", 1, AttrHidden},
        {"VT01.170", 3, AttrSystem},
        {"READ.ME", 13, AttrReadOnly},
    };
    // Differs from both the release's stamp and the time of the run, so restamping and rewriting
    // would each show.
    const time_t then = 1262304000;   // 2010-01-01
    for (const Case& c : cases) {
        Write(c.name, "the user's own");
        // Read-only is set through the host's permission bits. Hidden and system go through
        // DosSetAttr, and the test is skipped where that fails.
        if (c.attr == AttrReadOnly) ReadOnly(c.name);
        else if (DosSetAttr(TextOf(c.name), c.attr) != 0)
            GTEST_SKIP() << "the build folder keeps no user.* attributes";
        // The date is set after Write, which would renew it.
        const struct timespec times[2] = {{then, 0}, {then, 0}};
        ASSERT_EQ(utimensat(AT_FDCWD, Host(c.name).c_str(), times, 0), 0);
    }
    Load();
    for (uint16_t i = 1; i <= EntryCount; ++i) ExtractEntry(i);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        struct stat st;
        ASSERT_EQ(stat(Host(c.name).c_str(), &st), 0);
        EXPECT_EQ(st.st_mtime, then);
        EXPECT_EQ(Read(c.name), "the user's own");
        EXPECT_TRUE(EntryFailed[c.entry]);
    }
    // An entry that was written does get the release date, so the old dates above are not kept
    // merely because stamping never ran.
    EXPECT_EQ(Stamp("VTUTIL.EXE"), "1999-12-15 08:00:00");
}

// LoadReleaseImage refuses such a directory; the copy loop still must not run away.
TEST_F(Extract, NegativeSizeIsOneEmptyPass) {
    Load();
    // The loaded directory is in the clear, so plain bytes can be poked. Entry 5 has the fifth
    // 4-byte size, hence 4 * 4, and -7 goes in low byte first as F9 FF FF FF.
    for (int k = 0; k < 4; ++k)   // -7 in the loaded directory
        HeadPoke(DirectoryOffset + DirSizesField + 4 * 4 + k, static_cast<uint8_t>(static_cast<uint32_t>(-7) >> (8 * k)));
    ASSERT_EQ(EntrySize(5), -7);
    const int32_t before = ExtractRemaining;
    ExtractEntry(5);
    EXPECT_TRUE(EntryFailed[5]);
    EXPECT_TRUE(Exists("VT03.170"));
    EXPECT_EQ(Read("VT03.170"), "");
    // A negative size must not push the remaining count up.
    EXPECT_EQ(ExtractRemaining, before);
    ExtractEntry(6);   // the next entry is not disturbed
    EXPECT_FALSE(EntryFailed[6]);
    EXPECT_TRUE(Read("VT04.170") == release.payload[5]);
}

TEST_F(Extract, ReleaseCutShort) {
    // The last entry is the long one, so cutting 5,000 bytes off the file reaches no other entry
    // and leaves 15,000 of its 20,000.
    release.payload[17] = Noise(20000, 8);
    Load();
    // The file shrinks after the start-up check.
    ASSERT_EQ(truncate(Host("REL/VE170DO.EXE").c_str(), ReleaseSize - 5000), 0);
    for (uint16_t i = 1; i <= EntryCount; ++i) ExtractEntry(i);
    EXPECT_TRUE(Read("VTMODEM.DAT") == release.payload[17].substr(0, 15000));
    EXPECT_TRUE(EntryFailed[18]);
    EXPECT_FALSE(EntryFailed[17]);
    EXPECT_EQ(ExtractRemaining, 5000);
    EXPECT_LT(Cells(), ProgressCells);
}

// The installer unpacks what the release tool packs.
TEST_F(Extract, UnpacksWhatThePackerWrites) {
    const std::string tool = std::string(BINARY_DIR) + "/tools/vtpack";
    if (access(tool.c_str(), X_OK) != 0) GTEST_SKIP() << "vtpack not built";
    MakeDir("IN");
    Write("IN/IMAGE", Noise(30000, 11));
    std::string command = "'" + tool + "' pack '" + Host("IN/IMAGE") + "' '" + Host("IN/VE170DO.EXE") + "'";
    for (int i = 0; i < EntryCount; ++i) {
        const std::string file = "IN/F" + std::to_string(i);
        Write(file, release.payload[i]);
        command += " '" + Host(file) + "'";
    }
    ASSERT_EQ(system(command.c_str()), 0);
    // Load is not used here, because it would put the fixture's own release in place of the packed
    // one.
    HostSetProgramPath(Host("IN/VE170DO.EXE").c_str());
    ASSERT_EQ(LoadReleaseImage(), ReleaseValid);
    ExtractTotal = ReleaseSize;
    ExtractRemaining = ReleaseSize - EntryOffset(1);
    for (uint16_t i = 1; i <= EntryCount; ++i) ExtractEntry(i);
    for (int i = 0; i < EntryCount; ++i) {
        const std::string name(reinterpret_cast<const char*>(PayloadNames[i] + 1), PayloadNames[i][0]);
        EXPECT_TRUE(Read(name) == release.payload[i]) << name;
    }
    EXPECT_FALSE(AnyEntryFailed());
}

}  // namespace
