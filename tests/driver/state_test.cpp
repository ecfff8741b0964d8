/*
 * Checks the state kept between runs, the rule for disk space and the two ways to give up.
 * LoadState and SaveState carry ReleaseDir and InstallDir through a two-line text file,
 * VANTREL.INS. SumExistingSize measures the product files already installed, and HasRoomFor and
 * DiskSpaceMessage weigh that sum and the free space against ReleaseSize. All of them work on
 * shared globals, so a test sets these before each call.
 */
#include "tests/release/sandbox.h"

#include "driver/state.h"
#include "release/image.h"

namespace {

class State : public sandbox::Sandbox {};

TEST_F(State, LoadState) {
    const std::string longLine(300, 'L');
    struct Case {
        const char* what;
        bool present;
        std::string contents, release, install;
    } cases[] = {
        {"no file", false, "", "C:\\START", ""},
        {"one line", true, "D:\\REL\r\n", "D:\\REL", ""},
        {"one line, no line end", true, "D:\\REL", "D:\\REL", ""},
        {"both lines", true, "D:\\REL\r\nC:\\VT\r\nmore\r\n", "D:\\REL", "C:\\VT"},
        {"empty first line", true, "\r\nC:\\VT\r\n", "", "C:\\VT"},
        {"Ctrl-Z first", true, "\x1a" "D:\\REL\r\nC:\\VT\r\n", "C:\\START", ""},
        {"Ctrl-Z ends line 1", true, "D:\\REL\x1a\r\nC:\\VT\r\n", "D:\\REL", ""},
        {"line over 255", true, longLine + "\r\nC:\\VT\r\n", longLine.substr(0, 255), "C:\\VT"},
        // No line end within 510 bytes: no text line, and the file is not read further.
        {"no line end in sight", true, std::string(5000, 'L') + "\r\nC:\\VT\r\n", longLine.substr(0, 255), ""},
        // A NUL is kept as read: it is refused where the line becomes a name.
        {"NUL in line 2", true, std::string("C:\\DOWNLOAD\r\nC:\\LETTER.DOC\0\r\n", 28), "C:\\DOWNLOAD",
         std::string("C:\\LETTER.DOC\0", 14)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        unlink(Host("VANTREL.INS").c_str());
        if (c.present) Write("VANTREL.INS", c.contents);
        ReleaseDir = TextOf("C:\\START");
        InstallDir = TextOf("");
        LoadState();
        EXPECT_EQ(std::string(reinterpret_cast<char*>(ReleaseDir.c), ReleaseDir.len), c.release);
        EXPECT_EQ(std::string(reinterpret_cast<char*>(InstallDir.c), InstallDir.len), c.install);
    }
}

TEST_F(State, SaveStateRoundTrip) {
    Write("VANTREL.INS", std::string(1000, 'z'));   // truncated, not overwritten in place
    ReleaseDir = TextOf("D:\\DOWNLOAD");
    InstallDir = TextOf("C:\\VT");
    SaveState();
    EXPECT_EQ(Read("VANTREL.INS"), "D:\\DOWNLOAD\r\nC:\\VT\r\n");
    // Different values, so that the load has to bring the saved ones back.
    ReleaseDir = TextOf("x");
    InstallDir = TextOf("y");
    LoadState();
    EXPECT_TRUE(TextIsZ(ReleaseDir, "D:\\DOWNLOAD"));
    EXPECT_TRUE(TextIsZ(InstallDir, "C:\\VT"));
}

TEST_F(State, SaveStateFailsSilently) {
    Write("VANTREL.INS", "D:\\OLD\r\n");
    ReadOnly("VANTREL.INS");
    ReleaseDir = TextOf("D:\\NEW");
    SaveState();
    // The old contents stay whole, and the caller gets no sign of the failure.
    EXPECT_EQ(Read("VANTREL.INS"), "D:\\OLD\r\n");
}

TEST_F(State, HasRoomForAndItsMessage) {
    // Free space in whole 32 KB clusters, as DOS reports it; ExistingSize
    // makes up the odd bytes.
    const int32_t release = 1000000;                 // need = 1,065,536
    const int32_t free = 32768 * 32;                 // 1,048,576
    // There is room when free + existing reaches release + 65,536: 1,048,576 + 16,960 is exactly
    // 1,065,536. The shortage is cut to whole kilobytes, so one missing byte reads "0k". The last
    // three cases would go wrong in 32 bits: for the release near 2 GB the need is 2,147,548,536,
    // above INT32_MAX, and the shortage of 97,656 bytes gives 95k.
    struct Case {
        const char* what;
        int32_t releaseSize;
        long long free;
        int32_t existing;
        bool room;
        const char* message;
    } cases[] = {
        {"equal passes", release, free, 16960, true, nullptr},
        {"one byte less, same kilobyte", release, free, 16959, false, "0k"},
        {"exactly 1k short", release, free, 16960 - 1024, false, "1k"},
        {"nothing free", release, 0, 0, false, "1040k"},
        {"free space at the cap", 2120169, 2147450880LL, 1, true, nullptr},
        {"cap and a large installation", 2120169, 2147450880LL, 2147000000, true, nullptr},
        {"a release near 2 GB", 2147483000, 2147450880LL, 0, false, "95k"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReleaseSize = c.releaseSize;
        HostSetFreeSpace(c.free);
        ExistingSize = c.existing;
        EXPECT_EQ(HasRoomFor(), c.room);
        // Cases with room have no message to compare.
        if (c.message) {
            const std::string want = std::string("Insufficient disk space, an additional ") + c.message + " is required.";
            Text m = DiskSpaceMessage();
            EXPECT_EQ(std::string(reinterpret_cast<char*>(m.c), m.len), want);
        }
    }
}

TEST_F(State, ExistingSizeCountsFirstMatchesOfOrdinaryFiles) {
    Write("VT.EXE", std::string(10, 'a'));
    Write("VT01.170", std::string(100, 'b'));
    Write("VT01ABCD.1", std::string(1000, 'c'));     // a second match of VT01*.1*
    Write("DOZOVU.EXE", std::string(10000, 'd'));
    Attributes("DOZOVU.EXE", AttrHidden);             // not an ordinary file
    Write("ROZODEZU.OVR", std::string(20000, 'e'));
    ReadOnly("ROZODEZU.OVR");                         // read-only still counts
    Write("VTUTIL.EXE", std::string(100000, 'f'));   // not a product file
    SumExistingSize();
    // 10 + 20,000 plus either 100 or 1000: which match of VT01*.1* comes first depends on the
    // folder's order, so both sums are right.
    EXPECT_TRUE(ExistingSize == 20110 || ExistingSize == 21010) << ExistingSize;
}

// Product files of 2 GB and more together: the sum stops at the largest
// size instead of wrapping, so the room rule still sees them. Sparse files.
TEST_F(State, ExistingSizeSaturatesAtTheLargestSize) {
    const long long half = 1LL << 30;
    // Two halves less one byte make exactly INT32_MAX, the last sum that fits. The low 32 bits of
    // 5 GB are just 1 GB, so the last case shows that a file's size is not cut before it is added.
    struct Case {
        const char* what;
        long long vt, rozodezu;
        int32_t sum;
    } cases[] = {
        {"the largest size exactly", half, half - 1, INT32_MAX},
        {"one byte past", half, half, INT32_MAX},
        {"3 GB", 3 * half / 2, 3 * half / 2, INT32_MAX},
        {"one file at the largest size, one more", INT32_MAX, 1, INT32_MAX},
        {"one file past what 32 bits count", 5 * half, 0, INT32_MAX},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Write("VT.EXE", "");
        Write("ROZODEZU.EXE", "");
        // Lengthening a file this way writes no data, so even the 5 GB case needs hardly any disk
        // space.
        ASSERT_EQ(truncate(Host("VT.EXE").c_str(), c.vt), 0);
        ASSERT_EQ(truncate(Host("ROZODEZU.EXE").c_str(), c.rozodezu), 0);
        SumExistingSize();
        EXPECT_EQ(ExistingSize, c.sum);
        ReleaseSize = 2120169;
        HostSetFreeSpace(0);   // the product files alone make the room
        EXPECT_TRUE(HasRoomFor());
    }
}

TEST_F(State, CancelAndRefusal) {
    PutTextZ("a page", 10, 10, ColourNormal);
    EXPECT_EQ(sandbox::RunToExit([] { CancelInstall(); }), 0);
    // Cancelling clears the page, puts its line at the top and counts as success, exit 0.
    EXPECT_EQ(Row(0), "Vantrell installation cancelled.");
    EXPECT_EQ(Row(10), "");

    ReleaseSize = 1000000;
    ExistingSize = 0;
    HostSetFreeSpace(0);
    EXPECT_EQ(sandbox::RunToExit([] { RefuseNoRoom(); }), 200);
    // The refusal clears nothing and writes below the cancel line. The need of 1,065,536 bytes is
    // 1040 whole kilobytes.
    EXPECT_EQ(Row(1), "Insufficient disk space, an additional 1040k is required.");
}

}  // namespace
