// Delete, rename and attributes by name; free space.
#include "tests/platform/host/dos_fixture.h"

#include <sys/statvfs.h>

using Disk = DosTest;

// Each row gives the expected result and, where there is a real file, its host spelling; that file
// must still exist exactly when the result is an error. PLAIN.TXT removing Plain.Txt shows that
// names match without regard to case.
TEST_F(Disk, DeleteRefusesWhatDosRefuses) {
    MakeDir("dir");
    MakeFile("ro.txt", "", 0444);
    MakeFile("Plain.Txt");
    struct Case {
        const char* name;
        int16_t result;
        const char* host;   // what must be gone (result 0) or still there
    } cases[] = {
        {"MISSING.TXT", -DosErrFileNotFound, nullptr},
        {"NODIR\\X.TXT", -DosErrPathNotFound, nullptr},
        {"DIR", -DosErrAccessDenied, "dir"},
        {"RO.TXT", -DosErrAccessDenied, "ro.txt"},
        {"NUL", -DosErrAccessDenied, nullptr},
        {"", -DosErrFileNotFound, nullptr},
        {"PLAIN.TXT", 0, "Plain.Txt"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(DosDelete(T(c.name)), c.result) << c.name;
        if (c.host) EXPECT_EQ(Exists(c.host), c.result != 0) << c.name;
    }
}

TEST_F(Disk, HiddenAndSystemFilesAreDeletableByName) {
    REQUIRE_XATTRS();
    MakeFile("h.txt");
    // 0x6 is hidden (2) plus system (4). Unlike read-only, neither bit prevents a delete.
    ASSERT_TRUE(SetDosAttrib("h.txt", "0x6"));
    EXPECT_EQ(DosDelete(T("H.TXT")), 0);
    EXPECT_FALSE(Exists("h.txt"));
}

// The rows run in order on the same files, so a.txt has to survive the refused renames until the
// last row moves it. Reordering them changes the expected results.
TEST_F(Disk, RenameNeverClobbers) {
    MakeDir("Sub");
    MakeFile("a.txt", "a");
    MakeFile("b.txt", "b");
    MakeFile("ro.txt", "r", 0444);
    // Two host files that differ only in case, which DOS names cannot tell apart. Both must keep
    // their contents when a rename aims at a third spelling.
    MakeFile("pair.txt", "lower");
    MakeFile("PAIR.TXT", "upper");
    struct Case {
        const char* from;
        const char* to;
        int16_t result;
    } cases[] = {
        {"A.TXT", "B.TXT", -DosErrAccessDenied},      // target exists
        {"a.txt", "A.TXT", -DosErrAccessDenied},      // the same file, another case
        {"B.TXT", "Pair.Txt", -DosErrAccessDenied},   // exists in another spelling
        {"RO.TXT", "FREE.TXT", 0},                    // read-only files rename, keeping the attribute
        {"MISSING", "X", -DosErrFileNotFound},
        {"A.TXT", "NODIR\\A.TXT", -DosErrPathNotFound},
        {"A.TXT", "NUL", -DosErrAccessDenied},
        {"A.TXT", "sub\\Moved.Txt", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(DosRename(T(c.from), T(c.to)), c.result) << c.from << " " << c.to;
    EXPECT_EQ(Read("b.txt"), "b");
    EXPECT_EQ(Read("pair.txt"), "lower");
    EXPECT_EQ(Read("PAIR.TXT"), "upper");
    EXPECT_FALSE(Exists("ro.txt"));
    EXPECT_EQ(Read("FREE.TXT"), "r");
    struct stat st;
    ASSERT_EQ(stat(Path("FREE.TXT").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    EXPECT_FALSE(Exists("a.txt"));
    // The existing folder was found as "Sub" although asked for as "sub", while the new file keeps
    // the spelling it was given.
    EXPECT_EQ(Read("Sub/Moved.Txt"), "a");
}

TEST_F(Disk, SetAttributesMapsReadOnlyToTheWriteBits) {
    MakeFile("f.txt", "", 0644);
    MakeDir("d");
    struct stat st;
    ASSERT_EQ(DosSetAttr(T("F.TXT"), AttrReadOnly | AttrArchive), 0);
    stat(Path("f.txt").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0444u);
    ASSERT_EQ(DosSetAttr(T("F.TXT"), AttrArchive), 0);
    stat(Path("f.txt").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_EQ(DosSetAttr(T("MISSING"), 0), -DosErrFileNotFound);

    // Placed after the mode checks so that those still run where attributes cannot be stored.
    if (!XattrsWork()) GTEST_SKIP() << "the build folder keeps no user.* attributes";
    // The directory and volume bits asked for are never set, nor taken away.
    SearchRec rec;
    ASSERT_EQ(DosSetAttr(T("F.TXT"), AttrDirectory | AttrVolume | AttrHidden), 0);
    // Mask 0x16 is hidden, system and directory together; without those bits the search would pass
    // over such entries.
    ASSERT_TRUE(DosFindFirst(T("F.TXT"), 0x16, rec));
    EXPECT_EQ(rec.attr, AttrHidden);
    ASSERT_EQ(DosSetAttr(T("D"), AttrReadOnly | AttrSystem), 0);
    ASSERT_TRUE(DosFindFirst(T("D"), 0x16, rec));
    // Read-only was asked for as well, but for a folder it is neither reported nor turned into a
    // mode change.
    EXPECT_EQ(rec.attr, AttrDirectory | AttrSystem);
    stat(Path("d").c_str(), &st);
    EXPECT_EQ(st.st_mode & 0777, 0755u);   // still a folder files can go into
}

// Free space is counted in whole clusters of 32768 bytes, at most 65535 of them: 100000 bytes hold
// three, so 98304 is reported. The cap of 65535 * 32768 = 2147450880 still fits a signed 32-bit
// result.
TEST_F(Disk, FreeSpaceHasDosCap) {
    struct Case {
        long long bytes;
        int32_t reported;
    } cases[] = {
        {0, 0},
        {32767, 0},
        {32768, 32768},
        {100000, 98304},
        {2147450880LL, 2147450880},
        {2147483647LL, 2147450880},
        {4LL << 40, 2147450880},
    };
    for (const Case& c : cases) {
        HostSetFreeSpace(c.bytes);
        EXPECT_EQ(DosFreeSpace(), c.reported) << c.bytes;
    }
    // Back to the filesystem of the current drive, capped the same way.
    HostSetFreeSpace(-1);
    struct statvfs fs;
    ASSERT_EQ(statvfs(root.c_str(), &fs), 0);
    long long clusters = static_cast<long long>(fs.f_bavail) * fs.f_frsize / 32768;
    if (clusters > 65535) clusters = 65535;
    int32_t got = DosFreeSpace();
    // Other writers may change the figure a little between the two looks.
    EXPECT_NEAR(static_cast<double>(got), static_cast<double>(clusters * 32768), 64.0 * 1024 * 1024);
    // Holds however much the disk changes meanwhile, as the figure is a whole number of clusters.
    EXPECT_EQ(got % 32768, 0);
}
