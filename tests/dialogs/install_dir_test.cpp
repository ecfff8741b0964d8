#include "tests/dialogs/dialogs_fixture.h"

#include "dialogs/dialogs.h"
#include "release/image.h"

namespace dialogs_test {
namespace {

class InstallDirPage : public Page {
protected:
    uint8_t mode = 0;

    // The page's exit code (-1 when it returns, its mode then in `mode`).
    int Choose(const std::string& keys, const std::string& typedAhead = "") {
        Keys(keys);
        TypeAhead(typedAhead);
        mode = 0;
        return RunToExit([this] { mode = ChooseInstallDir(); });
    }
    std::string Field() const {
        std::string s = Chars(17, 12, 56);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
};

TEST_F(InstallDirPage, TheTypedDirectoryIsTidiedAndEntered) {
    struct Case {
        std::string typed, dir, current;
        bool vtExists;
    } cases[] = {
        {"c:\\vt\\", "C:\\VT", "C:\\VT", false},
        {"C:\\VT\\\\", "C:\\VT\\", "C:\\VT", true},   // only one backslash goes
        {"c:\\vt_ _", "C:\\VT", "C:\\VT", false},
        {"c:\\my_vt_", "C:\\MY_VT", "C:\\MY_VT", false},
        {"C:\\", "C:\\", "C:\\", false},            // the root of C, not its current directory
        {"c:\\ _", "C:\\", "C:\\", false},
        {"", "", "D:\\", false},                      // stays where it is
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        StartMachine(0x20);
        if (c.vtExists) {
            MakeDir("VT");
            Write("VT/TE$T.$$$", "left over");   // the probe truncates and deletes it
        }
        // Start on drive D: so that a change of drive shows.
        ASSERT_EQ(system(("mkdir -p '" + root + "/D'").c_str()), 0);
        HostMapDrive('D', Host("D").c_str());
        ASSERT_TRUE(HostEnterFolder(Host("D").c_str()));
        ASSERT_EQ(Choose(c.typed + F10), -1);
        EXPECT_EQ(mode, '0');
        EXPECT_EQ(S(InstallDir), c.dir);
        EXPECT_EQ(Field(), c.dir);
        EXPECT_EQ(CurrentDir(), c.current);
        EXPECT_EQ(Read("D/VANTREL.INS"), "C:\\START\r\n" + c.dir + "\r\n");
        EXPECT_FALSE(Exists("TE$T.$$$"));
        EXPECT_FALSE(Exists("VT/TE$T.$$$"));
        EXPECT_FALSE(Exists("D/TE$T.$$$"));
    }
}

TEST_F(InstallDirPage, OnlyEscAndF10EndThePage) {
    MakeDir("VT");
    for (const std::string key : {std::string("\r"), std::string(F1), std::string(Up),
                                  std::string(PgDn), std::string("\x19"), std::string("\x0e")}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(HostEnterFolder(Host("START").c_str()));
        InstallDir = TextOf("");
        // The first pass leaves "C:\VT" in the field; End finds its end.
        ASSERT_EQ(Choose("c:\\vt\\" + key + End + "\\SUB" + F10), -1);
        EXPECT_EQ(S(InstallDir), "C:\\VT\\SUB");
        EXPECT_EQ(CurrentDir(), "C:\\VT\\SUB");
    }
}

TEST_F(InstallDirPage, EscCancelsWithoutWritingAnything) {
    // Typed before the page: discarded.
    EXPECT_EQ(Choose("c:\\vt" + std::string(Esc), "C:\\ELSEWHERE\r"), 0);
    EXPECT_EQ(Row(0), "Vantrell installation cancelled.");
    EXPECT_FALSE(Exists("START/VANTREL.INS"));
    EXPECT_FALSE(Exists("VT"));
    EXPECT_EQ(CurrentDir(), "C:\\START");
}

// The keys run out while the page still waits: the host ends the run there
// (200) and the page can be read as it stands.
TEST_F(InstallDirPage, ADirectoryThatCannotBeMadeKeepsThePage) {
    const std::string longDir = "C:\\NOPE\\" + std::string(48, 'X');   // all 56 cells
    struct Case {
        std::string dir;
    } cases[] = {{"C:\\NOPE\\VT"}, {longDir}, {"D:\\NOPE\\VT"}};   // the drive stays too
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dir);
        StartMachine(0x20);
        MakeDir("D");
        HostMapDrive('D', Host("D").c_str());
        EXPECT_EQ(Choose(c.dir + F10), 200);
        const std::string message = ("ERROR: \"" + c.dir + "\" cannot be created").substr(0, 72);
        EXPECT_EQ(Chars(21, 5, 72), message + std::string(72 - message.size(), ' '));
        EXPECT_TRUE(AllAttr(21, 5, 72, 14));
        EXPECT_EQ(Chars(21, 77, 1), " ");
        // The choice is remembered all the same, where the page stood.
        EXPECT_EQ(Read("START/VANTREL.INS"), "C:\\START\r\n" + c.dir + "\r\n");
        EXPECT_EQ(CurrentDir(), "C:\\START");
    }
}

TEST_F(InstallDirPage, TheMessageGoesOnlyWhenADirectoryHadToBeMade) {
    struct Case {
        bool exists;
        std::string line;
    } cases[] = {
        {true, "ERROR: \"C:\\NOPE\\VT\" cannot be created"},   // proved at once: not blanked
        {false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exists);
        StartMachine(0x20);
        if (c.exists) MakeDir("GOOD");
        ASSERT_EQ(Choose("C:\\NOPE\\VT" + std::string(F10) + Home + "C:\\GOOD" + Del + Del + Del + F10), -1);
        EXPECT_EQ(S(InstallDir), "C:\\GOOD");
        EXPECT_EQ(Chars(21, 5, 72), c.line + std::string(72 - c.line.size(), ' '));
    }
}

TEST_F(InstallDirPage, TheStateFileGoesWhereThePageStandsAtEachF10) {
    // LOCKED holds a read-only probe file: the probe fails there, but the
    // page still moves into it.
    MakeDir("LOCKED");
    Write("LOCKED/TE$T.$$$", "");
    ASSERT_EQ(chmod(Host("LOCKED/TE$T.$$$").c_str(), 0444), 0);
    EXPECT_EQ(Choose("C:\\LOCKED" + std::string(F10) + Home + "C:\\VT" + Del + Del + Del + Del + F10), -1);
    EXPECT_EQ(Read("START/VANTREL.INS"), "C:\\START\r\nC:\\LOCKED\r\n");
    EXPECT_EQ(Read("LOCKED/VANTREL.INS"), "C:\\START\r\nC:\\VT\r\n");
    EXPECT_FALSE(Exists("VT/VANTREL.INS"));
    EXPECT_EQ(CurrentDir(), "C:\\VT");
    EXPECT_EQ(Chars(21, 5, 72), std::string(72, ' '));
}

TEST_F(InstallDirPage, RoomIsCountedInTheChosenDirectory) {
    // need: 200k + 64k; free: three 32k clusters; the start folder's product
    // files no longer count once the page has moved.
    ReleaseSize = 200 * 1024;
    HostSetFreeSpace(3 * 32768);
    Write("START/VT.EXE", std::string(300000, 'v'));
    struct Case {
        int32_t vtSize;   // VT.EXE in C:\VT, -1 for none
        int exitCode;
    } cases[] = {{-1, 200}, {172032 - 1, 200}, {172032, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.vtSize);
        ASSERT_EQ(system(("rm -rf '" + root + "/VT'").c_str()), 0);
        MakeDir("VT");
        if (c.vtSize >= 0) Write("VT/VT.EXE", std::string(c.vtSize, 'v'));
        ASSERT_TRUE(HostEnterFolder(Host("START").c_str()));
        ExistingSize = 300000;
        InstallDir = TextOf("C:\\VT");
        EXPECT_EQ(Choose(F10), c.exitCode);
        EXPECT_EQ(CurrentDir(), "C:\\VT");
        if (c.exitCode == 200) {
            const std::string kilobytes = c.vtSize < 0 ? "168" : "1";
            EXPECT_EQ(Row(0), "Insufficient disk space, an additional " + kilobytes + "k is required.");
            for (int row = 1; row < 25; ++row) EXPECT_EQ(Row(row), "") << row;
            uint8_t cursorRow, cursorColumn;
            bool visible;
            HostCursor(cursorRow, cursorColumn, visible);
            EXPECT_TRUE(visible);
        } else {
            EXPECT_EQ(mode, '1');
        }
    }
}

TEST_F(InstallDirPage, AnUpgradeIsAnOrdinaryVtExe) {
    struct Case {
        const char* what;
        uint8_t expected;
    } cases[] = {
        {"plain", '1'}, {"read-only", '1'}, {"hidden", '0'}, {"folder", '0'}, {"others only", '0'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartMachine(0x20);
        MakeDir("VT");
        const std::string what = c.what;
        if (what == "folder") {
            MakeDir("VT/VT.EXE");
        } else if (what == "others only") {
            Write("VT/ROZODEZU.EXE", "r");
            Write("VT/VT01A.1A", "1");
        } else {
            Write("VT/VT.EXE", "vt");
        }
        if (what == "read-only") ASSERT_EQ(chmod(Host("VT/VT.EXE").c_str(), 0444), 0);
        if (what == "hidden") ASSERT_EQ(DosSetAttr(TextOf("C:\\VT\\VT.EXE"), AttrHidden), 0);
        InstallDir = TextOf("C:\\VT");
        ASSERT_EQ(Choose(F10), -1);
        EXPECT_EQ(mode, c.expected);
    }
}

}  // namespace
}  // namespace dialogs_test
