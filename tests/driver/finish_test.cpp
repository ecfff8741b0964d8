/*
 * Runs the last stage of an installation against a private folder that stands for drive C, then
 * checks the files left, the screen, the exit code and the keys put into the keyboard ring. The
 * code under test takes its input from globals such as InstallMode, ReleaseDir and EntryFailed, so
 * the fixture sets them before each test and a test changes just what it needs. Finish ends the
 * program, so it is run through RunToExit, which hands back the exit code. Tests that loop over
 * cases must also undo what the previous case left on disk and in the ring.
 */
#include "tests/release/sandbox.h"

#include "driver/finish.h"
#include "driver/state.h"
#include "platform/keyring.h"
#include "release/extract.h"
#include "release/image.h"

namespace {

// Goes by the stored length and not by a terminator, so a NUL inside the text would count in a
// comparison.
std::string Str(const Text& t) { return std::string(reinterpret_cast<const char*>(t.c), t.len); }

// The backslash itself belongs to the result, so a file name can be appended directly. A drive
// letter with a colon alone gives an empty part, and a forward slash does not separate: "A\B/C"
// gives "A\".
TEST(DirectoryPart, UpToTheLastBackslash) {
    struct Case {
        const char* path;
        const char* dir;
    } cases[] = {
        {"DATA\\*.VT?", "DATA\\"}, {"C:\\VT\\DATA\\X", "C:\\VT\\DATA\\"}, {"C:\\", "C:\\"},
        {"C:", ""},                {"VT01*.1*", ""},                    {"", ""},
        {"\\", "\\"},              {"A/B", ""},                         {"A\\B/C", "A\\"},
    };
    for (const Case& c : cases) EXPECT_EQ(Str(DirectoryPart(TextOf(c.path))), c.dir) << c.path;
}

class Driver : public sandbox::Sandbox {
protected:
    // These globals outlive a test within one process, so values left by an earlier test would
    // decide the next one. Mode '0' is the fresh installation that most tests here run;
    // UpgradeLine switches to '1'.
    void SetUp() override {
        Sandbox::SetUp();
        memset(EntryFailed, 0, sizeof EntryFailed);
        ReleaseHandle = -1;
        InstallMode = '0';
        ReleaseDir = TextOf("C:\\REL");
        InstallDir = TextOf("C:\\");
        ReleaseSize = 100000;
        ExistingSize = 0;
    }
    int RunFinish() { return sandbox::RunToExit([] { Finish(); }); }
    // Empties the ring as it reads and drops the scan codes. Loops also call it just to clear the
    // ring for their next case.
    static std::string RingText() {
        std::string s;
        uint8_t ch, scan;
        while (RingPop(ch, scan)) s += static_cast<char>(ch);
        return s;
    }
    static bool CursorVisible() {
        uint8_t row, column;
        bool visible;
        HostCursor(row, column, visible);
        return visible;
    }
};

TEST_F(Driver, DeleteMatching) {
    MakeDir("DATA");
    for (const char* name : {"VT01.170", "VT01ABCD.1", "VT01.TXT", "VT02.170", "OTHER.VTA", "DATA/A.VT",
                             "DATA/B.VTX", "DATA/C.DAT", "DATA/D.VTY", "DATA/E.VTZ"})
        Write(name, "x");
    ReadOnly("VT01ABCD.1");
    ReadOnly("DATA/A.VT");
    // Hidden and system files match the pattern below and must still survive it, while read-only
    // ones must go.
    Attributes("DATA\\D.VTY", AttrHidden);
    Attributes("DATA\\E.VTZ", AttrSystem);
    DeleteMatching(TextOf("VT01*.1*"));
    DeleteMatching(TextOf("DATA\\*.VT?"));
    // A folder that does not exist has to pass as no match at all.
    DeleteMatching(TextOf("NOSUCH\\*.*"));
    struct Case {
        const char* name;
        bool stays;
    } cases[] = {
        {"VT01.170", false},  {"VT01ABCD.1", false}, {"VT01.TXT", true},   {"VT02.170", true},
        {"OTHER.VTA", true},  {"DATA/A.VT", false},  {"DATA/B.VTX", false}, {"DATA/C.DAT", true},
        {"DATA/D.VTY", true}, {"DATA/E.VTZ", true},
    };
    for (const Case& c : cases) EXPECT_EQ(Exists(c.name), c.stays) << c.name;
}

TEST_F(Driver, UpgradeCleanUp) {
    MakeDir("DATA");
    for (const char* name : {"VT.EXE", "ROZODEZU.EXE", "DOZOVU.OVR", "VTUTIL.EXE", "VT00.170", "VT05X.1",
                             "VT06.170", "DATA/N.VTQ", "VTNL.AUT", "VT.CFG"})
        Write(name, "x");
    ReadOnly("VT.EXE");     // plain deletes leave a read-only program
    ReadOnly("VT00.170");   // the groups take read-only files too
    HostSetFreeSpace(1 << 30);
    // With enough room the expected result is -1; the refusal in the next test gives 200.
    EXPECT_EQ(sandbox::RunToExit([] { UpgradeCleanUp(); }), -1);
    for (const char* gone : {"ROZODEZU.EXE", "DOZOVU.OVR", "VTUTIL.EXE", "VT00.170", "VT05X.1", "DATA/N.VTQ"})
        EXPECT_FALSE(Exists(gone)) << gone;
    // VT.EXE survives through its read-only attribute alone. VT06.170 lies outside the deleted
    // groups, and the last two files are not the clean-up's to delete.
    for (const char* kept : {"VT.EXE", "VT06.170", "VTNL.AUT", "VT.CFG"}) EXPECT_TRUE(Exists(kept)) << kept;
}

TEST_F(Driver, UpgradeCleanUpRefusesWithoutRoomAndDeletesNothing) {
    Write("VTUTIL.EXE", "x");
    PutTextZ("progress page", 14, 20, ColourNormal);
    KitGotoXYAbs(1, 3);
    HideCursor();   // as the progress page leaves it
    HostSetFreeSpace(0);
    EXPECT_EQ(sandbox::RunToExit([] { UpgradeCleanUp(); }), 200);
    // The need is the release plus 65,536 bytes, here 165,536, and nothing is free: 165,536 / 1024
    // rounds down to 161. The line appears at the cursor, on the third row, and leaves the page
    // below it standing.
    EXPECT_EQ(Row(2), "Insufficient disk space, an additional 161k is required.");
    EXPECT_EQ(Row(14).substr(20), "progress page");
    EXPECT_TRUE(Exists("VTUTIL.EXE"));
    EXPECT_TRUE(CursorVisible()) << "the DOS prompt would have no cursor";
}

TEST_F(Driver, NodeListNote) {
    // A null newAfter means that VTNL.AUT must not exist afterwards. Otherwise it gives the
    // contents, which tell a renamed old list from a new one that was already there: an existing
    // new list is never overwritten.
    struct Case {
        bool oldList, newList;
        const char* note;
        bool oldAfter;
        const char* newAfter;
    } cases[] = {
        {false, false, "", false, nullptr},
        {false, true, "", false, "new"},
        {true, true, "--- NOTE: NODELIST.AUT should be deleted", true, "new"},
        {true, false, "--- NOTE: NODELIST.AUT renamed to VTNL.AUT", false, "old"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.oldList << c.newList);
        unlink(Host("NODELIST.AUT").c_str());
        unlink(Host("VTNL.AUT").c_str());
        if (c.oldList) Write("NODELIST.AUT", "old");
        if (c.newList) Write("VTNL.AUT", "new");
        KitClearWindow();
        KitGotoXYAbs(1, 2);   // where the empty console line left it
        EXPECT_EQ(RunFinish(), 0);
        EXPECT_EQ(Row(1), c.note);
        EXPECT_EQ(Exists("NODELIST.AUT"), c.oldAfter);
        if (c.newAfter) EXPECT_EQ(Read("VTNL.AUT"), c.newAfter);
        else EXPECT_FALSE(Exists("VTNL.AUT"));
        // The finish has typed the start command; left in the ring, it would pile up over the four
        // cases.
        RingText();
    }
}

TEST_F(Driver, ObsoleteFilesAndTheReleaseItself) {
    sandbox::Release release;
    for (int i = 0; i < EntryCount; ++i) release.payload[i] = "p";
    const std::string bytes = release.Bytes();
    MakeDir("VT");
    MakeDir("REL");
    // The release goes only when it was started from the current folder under its own name, so
    // each of the other two cases breaks one of these conditions.
    struct Case {
        const char* what;
        const char* program;   // relative to C:
        bool releaseStays;
    } cases[] = {
        {"started from the installation directory", "VT/VE170DO.EXE", false},
        {"started from elsewhere", "REL/VE170DO.EXE", true},
        {"under another name", "VT/SETUP.EXE", true},
    };
    const char* obsolete[] = {"DATABASE.DAT", "DATABASE.IX",  "VTNODEL.DAT",  "VTNODEL.IX",   "VTQUEUE.DAT",
                              "VTQUEUE.IX",   "ORDER-VT.USA", "ORDER-VT.EUR", "ORDER-VT.AUS"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The obsolete files and VANTREL.INS are found through the current folder, which is VT
        // here although InstallDir holds the root.
        ASSERT_TRUE(HostEnterFolder(Host("VT").c_str()));
        for (const char* name : obsolete) Write(std::string("VT/") + name, "x");
        Write(c.program, bytes);
        HostSetProgramPath(Host(c.program).c_str());
        ASSERT_EQ(LoadReleaseImage(), ReleaseValid);
        Write("VT/VT.EXE", "keep");
        EXPECT_EQ(RunFinish(), 0);
        EXPECT_EQ(Exists(c.program), c.releaseStays);
        for (const char* name : obsolete) EXPECT_FALSE(Exists(std::string("VT/") + name)) << name;
        EXPECT_TRUE(Exists("VT/VT.EXE"));
        EXPECT_EQ(Read("VT/VANTREL.INS"), "C:\\REL\r\nC:\\\r\n");
        unlink(Host(c.program).c_str());
        RingText();
    }
}

TEST_F(Driver, FreshInstallEndsWithTheStartCommand) {
    // Each row gets its own letter, A to Y, so that a moved row can be recognised by its contents.
    for (int16_t r = 0; r < 25; ++r) PutText(TextOf(std::string(80, 'A' + r).c_str()), r, 0, ColourNormal);
    RingPush('d', 0x20);   // typed during the extraction, not read yet
    RingPush('i', 0x17);
    ShowCursor();
    EXPECT_EQ(RunFinish(), 0);
    // Rows 19-22 (1-based) went; 23-25 came up; four blank rows below.
    for (int16_t r = 0; r < 18; ++r) EXPECT_EQ(Row(r), std::string(80, 'A' + r)) << r;
    // Four rows were removed, so row 18 now shows the W first written to row 22.
    for (int16_t r = 18; r < 21; ++r) EXPECT_EQ(Row(r), std::string(80, 'A' + r + 4)) << r;
    for (int16_t r = 21; r < 25; ++r) EXPECT_EQ(Row(r), "") << r;
    uint8_t row, column;
    bool visible;
    HostCursor(row, column, visible);
    EXPECT_EQ(row, 22);
    EXPECT_EQ(column, 0);
    EXPECT_FALSE(visible);
    // Keys typed ahead keep their place in front of the command.
    EXPECT_EQ(RingText(), "diVT\r");
}

TEST_F(Driver, StartCommandKeysThatDoNotFitAreDropped) {
    // The ring holds 15 keys. Thirteen are taken, so V and T still fit and the Enter is lost.
    for (int i = 0; i < 13; ++i) RingPush(static_cast<uint8_t>('a' + i), 0);
    EXPECT_EQ(RunFinish(), 0);
    EXPECT_EQ(RingText(), "abcdefghijklmVT");
}

TEST_F(Driver, UpgradeLine) {
    struct Case {
        uint16_t equipment;
        uint8_t textAttr, command;
    } cases[] = {{0x20, 15, 14}, {0x30, 0x0F, 0x0F}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.equipment);
        // The reset also drops what the fixture had set up on the machine, so the drive and the
        // current folder are set again. The equipment word has to be in place before DetectDisplay
        // looks at it.
        HostReset();
        HostMapDrive('C', root.c_str());
        ASSERT_TRUE(HostEnterFolder(root.c_str()));
        HostSetEquipment(c.equipment);
        KitStart();
        DetectDisplay();
        KitTextAttr = KitMapAttr(15);   // as the banner leaves it
        InstallMode = '1';
        EXPECT_EQ(RunFinish(), 0);
        const std::string line = "Upgrade to 1.70 is complete.  Type \"VT\" to run Vantrell.";
        EXPECT_EQ(Row(21), line);
        // The first "VT" is the quoted command, at columns 36 and 37. Only these two cells take
        // the command colour, which on monochrome equals the text colour.
        const size_t vt = line.find("VT");
        for (size_t col = 0; col < line.size(); ++col) {
            const uint8_t want = col == vt || col == vt + 1 ? c.command : c.textAttr;
            EXPECT_EQ(CellAttr(21, static_cast<int16_t>(col)), want) << col;
        }
        uint8_t row, column;
        bool visible;
        HostCursor(row, column, visible);
        EXPECT_EQ(row, 22);
        EXPECT_EQ(column, 0);
        EXPECT_TRUE(visible);
        EXPECT_EQ(RingText(), "");
    }
}

TEST_F(Driver, IncompleteInstallationIsReported) {
    EntryFailed[3] = true;
    EntryFailed[9] = true;
    HideCursor();
    EXPECT_EQ(RunFinish(), 200);
    // One line for each failed entry, in entry order (3, then 9), and the summary last. No start
    // command is typed after a failure.
    EXPECT_EQ(Row(21), "Unable to write VT01.170 completely.");
    EXPECT_EQ(Row(22), "Unable to write SAMPLES.ZIP completely.");
    EXPECT_EQ(Row(23), "Vantrell installation is incomplete.");
    EXPECT_TRUE(CursorVisible());
    EXPECT_EQ(RingText(), "");
    EXPECT_EQ(Read("VANTREL.INS"), "C:\\REL\r\nC:\\\r\n");   // the finish's earlier steps still ran
}

}  // namespace
