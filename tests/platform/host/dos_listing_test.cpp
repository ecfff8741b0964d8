// The current folder's names are kept between lookups and searches: whatever
// changes the folder in between (another process, this one, more changes
// than the kept names have room for, a folder too large to keep) must show
// at the next look.
#include "tests/platform/host/dos_fixture.h"

#include <stdio.h>

#include <functional>

using Listing = DosTest;
using List = std::vector<std::string>;

TEST_F(Listing, ChangesMadeOutsideShowAtTheNextSearch) {
    MakeFile("OLD.TXT");
    MakeFile("A.TXT");
    MakeDir("ELSE");
    MakeFile("ELSE/MOVED.TXT");
    ASSERT_EQ(Find("*.*", 0x10), (List{"A.TXT", "ELSE", "OLD.TXT"}));   // now kept
    struct Case {
        const char* what;
        std::function<void()> change;
        List names;
    } cases[] = {
        {"a new file", [&] { MakeFile("new.txt"); }, {"A.TXT", "ELSE", "NEW.TXT", "OLD.TXT"}},
        {"a deletion", [&] { unlink(Path("OLD.TXT").c_str()); }, {"A.TXT", "ELSE", "NEW.TXT"}},
        {"a rename", [&] { rename(Path("A.TXT").c_str(), Path("B.TXT").c_str()); }, {"B.TXT", "ELSE", "NEW.TXT"}},
        {"a move in", [&] { rename(Path("ELSE/MOVED.TXT").c_str(), Path("MOVED.TXT").c_str()); },
         {"B.TXT", "ELSE", "MOVED.TXT", "NEW.TXT"}},
        {"a move out", [&] { rename(Path("B.TXT").c_str(), Path("ELSE/B.TXT").c_str()); },
         {"ELSE", "MOVED.TXT", "NEW.TXT"}},
        {"a folder", [&] { MakeDir("SUB"); }, {"ELSE", "MOVED.TXT", "NEW.TXT", "SUB"}},
        {"a hard link", [&] { link(Path("new.txt").c_str(), Path("TWIN.TXT").c_str()); },
         {"ELSE", "MOVED.TXT", "NEW.TXT", "SUB", "TWIN.TXT"}},
        {"a removed folder", [&] { rmdir(Path("SUB").c_str()); }, {"ELSE", "MOVED.TXT", "NEW.TXT", "TWIN.TXT"}},
        {"this process's own create", [&] { DosClose(DosCreate(T("OWN.TXT"))); },
         {"ELSE", "MOVED.TXT", "NEW.TXT", "OWN.TXT", "TWIN.TXT"}},
        {"its own delete and rename", [&] { DosDelete(T("NEW.TXT")); DosRename(T("OWN.TXT"), T("MINE.TXT")); },
         {"ELSE", "MINE.TXT", "MOVED.TXT", "TWIN.TXT"}},
        // Reported as each name moved away and then back.
        {"an exchange of two names",
         [&] { renameat2(AT_FDCWD, Path("MINE.TXT").c_str(), AT_FDCWD, Path("TWIN.TXT").c_str(), RENAME_EXCHANGE); },
         {"ELSE", "MINE.TXT", "MOVED.TXT", "TWIN.TXT"}},
    };
    for (const Case& c : cases) {
        c.change();
        EXPECT_EQ(Find("*.*", 0x10), c.names) << c.what;
    }
}

TEST_F(Listing, ACaseVariantMadeOutsideIsTheFileDosOpens) {
    ASSERT_EQ(DosOpen(T("VT.EXE")), -DosErrFileNotFound);   // looked for in every case: kept now
    MakeFile("vt.exe", "old");
    const int16_t h = DosCreate(T("VT.EXE"));
    ASSERT_GE(h, 0);
    ASSERT_EQ(DosWrite(h, 3, "new"), 3);
    DosClose(h);
    EXPECT_EQ(Read("vt.exe"), "new");
    EXPECT_FALSE(Exists("VT.EXE"));
    unlink(Path("vt.exe").c_str());
    EXPECT_EQ(DosOpen(T("VT.EXE")), -DosErrFileNotFound);
}

TEST_F(Listing, AFloodOfChangesOrALargeFolderIsReadAgain) {
    MakeFile("FIRST.TXT");
    ASSERT_EQ(Find("*.TXT", 0), (List{"FIRST.TXT"}));
    // More new names than a kept listing holds, gone again before the next look.
    for (int i = 0; i < 1000; ++i) {
        char name[32];
        snprintf(name, sizeof name, "F%05d.BIN", i);
        MakeFile(name);
        unlink(Path(name).c_str());
    }
    MakeFile("LAST.TXT");
    EXPECT_EQ(Find("*.TXT", 0), (List{"FIRST.TXT", "LAST.TXT"}));
    // More names than a kept listing holds: the folder is read each time.
    for (int i = 0; i < 400; ++i) {
        char name[80];
        snprintf(name, sizeof name, "a long host name that DOS never shows number %03d", i);
        MakeFile(name);
    }
    MakeFile("ZLAST.TXT");
    EXPECT_EQ(Find("*.TXT", 0), (List{"FIRST.TXT", "LAST.TXT", "ZLAST.TXT"}));
    unlink(Path("LAST.TXT").c_str());
    EXPECT_EQ(Find("*.TXT", 0), (List{"FIRST.TXT", "ZLAST.TXT"}));
}

// Each change of directory away from a kept folder leaves the notice of its
// watch ended in the queue, which is read only when a kept listing is used
// again; a full queue loses what comes after and says it overflowed, in a
// notice without a name.
TEST_F(Listing, AnOverflowedQueueIsReadAgain) {
    int most = 0;
    if (FILE* f = fopen("/proc/sys/fs/inotify/max_queued_events", "r")) {
        if (fscanf(f, "%d", &most) != 1) most = 0;
        fclose(f);
    }
    if (most < 100) GTEST_SKIP() << "no inotify queue limit to read";
    // 70 names to delete last: with the usual 16,384 the last read of the
    // queue is then 32 short notices, a long one and the overflow's, 1,088
    // bytes (the whole buffer), so nothing past a notice may be read.
    MakeDir("SUB");
    std::vector<std::string> gone;
    for (int i = 0; i < 69; ++i) gone.push_back("D" + std::to_string(100 + i) + ".TXT");
    gone.insert(gone.end() - 5, "a long host name 20");
    for (const std::string& n : gone) MakeFile("SUB/" + n);
    MakeFile("SUB/KEPT.TXT");
    ASSERT_EQ(Find("*.*", 0x10), (List{"SUB"}));   // the queue is empty now
    for (size_t i = 0; i < most - gone.size(); ++i) {
        ASSERT_EQ(DosChDir(T("\\SUB")), 0);
        ASSERT_EQ(DosOpen(T("NONE.TXT")), -DosErrFileNotFound);   // kept from here
    }
    for (const std::string& n : gone) ASSERT_EQ(unlink(Path("SUB/" + n).c_str()), 0);
    MakeFile("SUB/LATE.TXT");   // lost: the queue is full
    EXPECT_EQ(Find("*.*", 0), (List{"KEPT.TXT", "LATE.TXT"}));
}
