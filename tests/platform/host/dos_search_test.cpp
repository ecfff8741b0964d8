// Find first / next: 8.3 wildcards, attribute masks, folders and order.
#include "tests/platform/host/dos_fixture.h"

#include <time.h>

using Search = DosTest;
using List = std::vector<std::string>;

// Each pattern goes through Find and the whole list is compared, so a missing name, an extra one
// or a wrong order all fail. The expected lists are sorted and in upper case, although some of the
// files are made in lower case.
TEST_F(Search, WildcardsWorkPerField) {
    // Names such as "X.VTAB", with four characters after the dot, and "two.dots.txt" must stay out
    // of every result. "VT01" has no extension, so "*" alone finds it but not "VT01.170".
    for (const char* f : {"VT01.170", "VT01ABCD.1", "VT0.1", "VT01", "x.vt", "X.VTA", "README",
                          "lower.txt", "LongFileName.txt", "two.dots.txt", "sp ace.txt", "X.VTAB",
                          ".hidden", "trail."})
        MakeFile(f);
    struct Case {
        const char* pattern;
        List names;
    } cases[] = {
        {"VT01*.1*", {"VT01.170", "VT01ABCD.1"}},
        {"*.VT?", {"X.VT", "X.VTA"}},
        {"*", {"README", "VT01"}},
        {"VT0?.*", {"VT0.1", "VT01", "VT01.170"}},
        {"VT01*X.1", {"VT01ABCD.1"}},   // what follows "*" in a field is ignored
        {"????????.???", {"LOWER.TXT", "README", "VT0.1", "VT01", "VT01.170", "VT01ABCD.1", "X.VT", "X.VTA"}},
        {"lower.TXT", {"LOWER.TXT"}},
        {"VT01.1", {}},
        {"NOSUCH.*", {}},
    };
    // "VT0?.*" also finds "VT0.1": a "?" past the end of a short field matches the blank there.
    // "VT01.1" finds nothing, since without wildcards the extension "170" has to match in full.
    for (const Case& c : cases) EXPECT_EQ(Find(c.pattern, AttrArchive), c.names) << c.pattern;
    // Host names that are not 8.3 names never show.
    List all = Find("*.*", 0);
    EXPECT_EQ(all, cases[5].names);
}

// Mask bits widen a search and never narrow it: 0x20 still finds NOARCH.TXT, which lacks the
// archive bit. HIDDIR needs both the hidden and the directory bit, so 0x12 lists it while 0x02 and
// 0x10 do not.
TEST_F(Search, MasksAdmitHiddenSystemAndDirectoriesOnlyWhenAsked) {
    REQUIRE_XATTRS();
    MakeFile("plain.txt");
    // Mode 0444 is what gives RO.TXT its read-only bit, 0x21 in the second table, with no stored
    // value involved.
    MakeFile("ro.txt", "", 0444);
    MakeFile("hidden.txt");
    MakeFile("system.txt");
    MakeFile("noarch.txt");
    MakeDir("subdir");
    MakeDir("hiddir");
    ASSERT_TRUE(SetDosAttrib("hidden.txt", "0x22"));
    // The length of 5 keeps the closing zero byte in the value; without it the string would end at
    // "0x24".
    ASSERT_TRUE(SetDosAttrib("system.txt", std::string("0x24\0", 5)));
    ASSERT_TRUE(SetDosAttrib("noarch.txt", "0x0"));
    ASSERT_TRUE(SetDosAttrib("hiddir", "0x2"));
    List ordinary = {"NOARCH.TXT", "PLAIN.TXT", "RO.TXT"};
    struct Case {
        uint8_t mask;
        List names;
    } cases[] = {
        {0x00, ordinary},
        {0x20, ordinary},
        {0x21, ordinary},
        {0x08, ordinary},   // no volume labels here
        {0x02, {"HIDDEN.TXT", "NOARCH.TXT", "PLAIN.TXT", "RO.TXT"}},
        {0x04, {"NOARCH.TXT", "PLAIN.TXT", "RO.TXT", "SYSTEM.TXT"}},
        {0x10, {"NOARCH.TXT", "PLAIN.TXT", "RO.TXT", "SUBDIR"}},
        {0x12, {"HIDDEN.TXT", "HIDDIR", "NOARCH.TXT", "PLAIN.TXT", "RO.TXT", "SUBDIR"}},
    };
    // The cast makes a failure print the mask as a number, because a uint8_t would come out as a
    // character.
    for (const Case& c : cases) EXPECT_EQ(Find("*.*", c.mask), c.names) << int(c.mask);

    struct Attr {
        const char* name;
        uint8_t attr;
    } attrs[] = {{"PLAIN.TXT", 0x20}, {"RO.TXT", 0x21}, {"HIDDEN.TXT", 0x22}, {"SYSTEM.TXT", 0x24},
                 {"NOARCH.TXT", 0x00}, {"SUBDIR", 0x10}, {"HIDDIR", 0x12}};
    for (const Attr& a : attrs) {
        SearchRec rec;
        // Mask 0x16 is hidden, system and directory together, so each entry can be found by its
        // exact name and its attributes read.
        ASSERT_TRUE(DosFindFirst(T(a.name), 0x16, rec)) << a.name;
        EXPECT_EQ(rec.attr, a.attr) << a.name;
    }
}

TEST_F(Search, StoredValuesThatAreNotTextAreIgnored) {
    REQUIRE_XATTRS();
    struct Case {
        std::string value;
        uint8_t attr;
    } cases[] = {
        {"0x2", AttrHidden},
        {std::string("0x2\0", 4), AttrHidden},
        {"0X26", AttrHidden | AttrSystem | AttrArchive},
        {"0x31", AttrArchive},   // read-only and directory come from the file itself
        {"0x0", 0},
        {"0x", AttrArchive},
        {"hidden", AttrArchive},
        {std::string("\0\0\3\0\4\0\0\0\x26\0\0\0", 12), AttrArchive},
    };
    // One file serves all the cases, each new value replacing the last. A value that cannot be
    // used leaves AttrArchive, the same as for a file with no stored value.
    MakeFile("f.txt");
    for (const Case& c : cases) {
        ASSERT_TRUE(SetDosAttrib("f.txt", c.value));
        SearchRec rec;
        // Mask 0x06 has no directory bit, so the file must still be found when its stored value is
        // 0x31, which has one.
        ASSERT_TRUE(DosFindFirst(T("F.TXT"), 0x06, rec));
        EXPECT_EQ(rec.attr, c.attr) << c.value;
    }
}

TEST_F(Search, PatternsWithAFolder) {
    MakeDir("Data");
    MakeDir("Data/Deep");
    MakeFile("Data/a.vt", "12345");
    MakeFile("Data/b.vtx");
    MakeFile("Data/c.txt");
    MakeFile("top.vt");
    List data = {"A.VT", "B.VTX"};
    EXPECT_EQ(Find("DATA\\*.VT?", 0x21), data);
    EXPECT_EQ(Find("c:\\data/*.vt?", 0x21), data);
    EXPECT_EQ(Find("NOSUCH\\*.VT?", 0x21), List{});
    // With nothing after the last backslash there is no name to match.
    EXPECT_EQ(Find("DATA\\", 0x21), List{});
    // From here on relative patterns start in DATA\DEEP, so the order of the checks matters. A
    // leading backslash goes to the root, ".." to DATA, and "C:" without a backslash stays in
    // DEEP, which is empty.
    ASSERT_EQ(DosChDir(T("DATA\\DEEP")), 0);
    EXPECT_EQ(Find("\\*.VT", 0x21), List{"TOP.VT"});
    EXPECT_EQ(Find("..\\*.VT", 0x21), List{"A.VT"});
    EXPECT_EQ(Find("C:*.*", 0x21), List{});
    // A folder's entry has no size of its own.
    SearchRec dir;
    ASSERT_TRUE(DosFindFirst(T("..\\DEEP"), AttrDirectory, dir));
    EXPECT_STREQ(dir.name, "DEEP");
    EXPECT_EQ(dir.attr, AttrDirectory);
    EXPECT_EQ(dir.size, 0);

    // Size and the local date and time of the last change come along.
    struct tm t = {};
    t.tm_year = 101;
    t.tm_mon = 5;
    t.tm_mday = 30;
    t.tm_hour = 17;
    t.tm_min = 45;
    t.tm_sec = 10;
    // With -1 mktime works out for itself whether summer time applies, so 17:45 stays 17:45 in any
    // zone.
    t.tm_isdst = -1;
    struct timespec times[2] = {{mktime(&t), 0}, {mktime(&t), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, Path("Data/a.vt").c_str(), times, 0), 0);
    SearchRec rec;
    ASSERT_TRUE(DosFindFirst(T("..\\A.VT"), 0, rec));
    EXPECT_EQ(rec.size, 5);
    // Years count from 1980, so 2001 is stored as 21. tm_mon counts from 0 and the DOS month from
    // 1, so 5 becomes 6.
    EXPECT_EQ(rec.date, (21 << 9) | (6 << 5) | 30);
    // DOS keeps seconds in steps of two, so 10 is stored as 5.
    EXPECT_EQ(rec.time, (17 << 11) | (45 << 5) | 5);
}

TEST_F(Search, NextGoesOnAfterTheCurrentEntryIsDeleted) {
    for (const char* f : {"VT01.170", "VT01.171", "VT01.172", "VT01.173"}) MakeFile(f);
    SearchRec rec;
    List seen;
    // The limit of 10 ends the loop if a faulty search keeps returning entries.
    for (bool ok = DosFindFirst(T("VT01*.1*"), 0x21, rec); ok && seen.size() < 10; ok = DosFindNext(rec)) {
        seen.push_back(rec.name);
        EXPECT_EQ(DosDelete(T(rec.name)), 0);
    }
    EXPECT_EQ(seen, (List{"VT01.170", "VT01.171", "VT01.172", "VT01.173"}));
    EXPECT_EQ(Find("*.*", 0x16), List{});

    // Two searches in flight keep their own places.
    for (const char* f : {"A1", "A2", "B1", "B2"}) MakeFile(f);
    // The calls alternate, so a place shared between searches would show up as a wrong name in one
    // of the records.
    SearchRec a, b;
    ASSERT_TRUE(DosFindFirst(T("A*"), 0, a));
    ASSERT_TRUE(DosFindFirst(T("B*"), 0, b));
    ASSERT_TRUE(DosFindNext(a));
    ASSERT_TRUE(DosFindNext(b));
    EXPECT_STREQ(a.name, "A2");
    EXPECT_STREQ(b.name, "B2");
    EXPECT_FALSE(DosFindNext(a));
    // A zeroed record that no DosFindFirst has filled must report no more entries.
    SearchRec blank = {};
    EXPECT_FALSE(DosFindNext(blank));
}

TEST_F(Search, FoldersThatTakeManyReadsAreReadToTheEnd) {
    // Long names the search passes over, enough for several reads of the folder.
    for (int i = 0; i < 3000; ++i) MakeFile("a long name the search skips " + std::to_string(i));
    for (const char* f : {"z1.dat", "Y2.DAT", "x3.Dat", "ReadMe.TXT", "DUP.TXT", "Dup.txt"}) MakeFile(f);
    EXPECT_EQ(Find("*.DAT", 0x21), (List{"X3.DAT", "Y2.DAT", "Z1.DAT"}));
    char host[4096];
    // The host folder is case sensitive and holds both DUP.TXT and Dup.txt. "dup.TXT" matches
    // neither exactly, and DUP.TXT is the one that must be chosen.
    for (const char* name : {"README.TXT", "dup.TXT"}) {
        ASSERT_TRUE(HostResolve(name, host, sizeof host)) << name;
        EXPECT_EQ(host, Path(name[0] == 'R' ? "ReadMe.TXT" : "DUP.TXT")) << name;
    }
}
