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

TEST_F(Listing, AnOverflowedQueueIsReadAgain) {
    // The queue holds this many events; what comes after is lost.
    FILE* f = fopen("/proc/sys/fs/inotify/max_queued_events", "r");
    int most = 0;
    if (!f || fscanf(f, "%d", &most) != 1) GTEST_SKIP() << "no inotify queue limit to read";
    fclose(f);
    // Names replaced from another folder: each is one event, and none adds
    // to the listing. Their sizes (32 and 48 bytes a record) are chosen so
    // that the overflow's own record, which has no name, ends a full read of
    // 1,088 bytes: 34 short records a read, or 31 short and 2 long, and at
    // the end 29 short and 3 long.
    const char* const names[] = {"S1.TXT", "S2.TXT", "a long host name 1", "a long host name 2"};
    int full = -1;
    for (int k = 0; k * 34 <= most - 32; ++k)
        if ((most - 32 - k * 34) % 33 == 0) full = k;
    if (full < 0) GTEST_SKIP() << "no plan for a queue of " << most;
    std::vector<int> plan;   // 0: a short record, 1: a long one
    for (int k = 0; k < full; ++k) plan.insert(plan.end(), 34, 0);
    for (int j = 0; j < (most - 32 - full * 34) / 33; ++j) {
        plan.insert(plan.end(), 31, 0);
        plan.insert(plan.end(), 2, 1);
    }
    plan.insert(plan.end(), 29, 0);
    plan.insert(plan.end(), 3, 1);
    MakeDir("ELSE");
    for (const char* n : names) MakeFile(n);
    ASSERT_EQ(Find("*.TXT", 0), (List{"S1.TXT", "S2.TXT"}));
    int turn[2] = {0, 0};
    for (int kind : plan) {
        // Alternating, since the queue merges an event with an equal one before it.
        const char* name = names[2 * kind + (turn[kind]++ & 1)];
        MakeFile("ELSE/NEXT");
        ASSERT_EQ(rename(Path("ELSE/NEXT").c_str(), Path(name).c_str()), 0);
    }
    MakeFile("LATE.TXT");   // lost: the queue is full
    EXPECT_EQ(Find("*.TXT", 0), (List{"LATE.TXT", "S1.TXT", "S2.TXT"}));
}
