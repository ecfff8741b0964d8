// File handles: refusals, errors, transfers, time stamps and the name of the
// file being written.
#include "tests/platform/host/dos_fixture.h"

#include <string.h>
#include <time.h>

#include "platform/host/terminal.h"

using Files = DosTest;

static std::string Content(int16_t h, uint16_t max = 64) {
    char buf[64];
    uint16_t n = DosRead(h, max, buf);
    return std::string(buf, n);
}

// Run as root these prove that the layer checks the attributes itself.
TEST_F(Files, ReadOnlyFilesAreRefused) {
    MakeFile("ro.txt", "keep", 0444);
    EXPECT_EQ(DosOpen(T("RO.TXT")), -DosErrAccessDenied);
    EXPECT_EQ(DosCreate(T("RO.TXT")), -DosErrAccessDenied);
    EXPECT_EQ(DosDelete(T("RO.TXT")), -DosErrAccessDenied);
    EXPECT_EQ(Read("ro.txt"), "keep");

    int16_t h = DosOpenRead(T("ro.txt"));
    ASSERT_GE(h, 5);
    EXPECT_EQ(Content(h), "keep");
    DosClose(h);

    // Made read-only through DOS, the same file is refused the same way.
    MakeFile("mine.txt", "x");
    ASSERT_EQ(DosSetAttr(T("MINE.TXT"), AttrReadOnly), 0);
    EXPECT_EQ(DosOpen(T("MINE.TXT")), -DosErrAccessDenied);
    ASSERT_EQ(DosSetAttr(T("MINE.TXT"), 0), 0);
    h = DosOpen(T("MINE.TXT"));
    EXPECT_GE(h, 5);
    DosClose(h);
}

TEST_F(Files, TheRunningProgramOpensForReadAndWrite) {
    Text self;
    DosProgramPath(self);
    int16_t h = DosOpen(self);
    ASSERT_GE(h, 5) << Str(self);
    EXPECT_EQ(Content(h, 4), "\x7f" "ELF");
    DosClose(h);
}

TEST_F(Files, HiddenAndSystemFilesOpen) {
    REQUIRE_XATTRS();
    MakeFile("h.sys", "secret");
    ASSERT_TRUE(SetDosAttrib("h.sys", "0x26"));
    int16_t h = DosOpen(T("H.SYS"));
    ASSERT_GE(h, 5);
    EXPECT_EQ(Content(h), "secret");
    DosClose(h);
}

TEST_F(Files, ErrorsOfOpenAndCreate) {
    MakeDir("dir");
    struct Case {
        const char* name;
        int16_t open, create;
    } cases[] = {
        {"MISSING.TXT", -DosErrFileNotFound, 0},
        {"NODIR\\X.TXT", -DosErrPathNotFound, -DosErrPathNotFound},
        {"DIR", -DosErrAccessDenied, -DosErrAccessDenied},
        {"DIR\\", -DosErrAccessDenied, -DosErrAccessDenied},
        {"", -DosErrFileNotFound, -DosErrFileNotFound},
        {"Q:\\X.TXT", -DosErrPathNotFound, -DosErrPathNotFound},
    };
    for (const Case& c : cases) {
        int16_t h = DosOpen(T(c.name));
        EXPECT_EQ(h < 0 ? h : 0, c.open) << c.name;
        if (h >= 0) DosClose(h);
        h = DosCreate(T(c.name));
        EXPECT_EQ(h < 0 ? h : 0, c.create) << c.name;
        if (h >= 0) DosClose(h);
    }
    // Invalid handles transfer nothing.
    char b[4];
    EXPECT_EQ(DosRead(99, 4, b), 0);
    EXPECT_EQ(DosWrite(-1, 4, b), 0);
    EXPECT_EQ(DosSetFileTime(4, 0, 0), -DosErrInvalidHandle);
}

TEST_F(Files, CreateTruncatesAndLeavesTheArchiveBitAlone) {
    REQUIRE_XATTRS();
    MakeFile("old.dat", "old contents");
    ASSERT_TRUE(SetDosAttrib("old.dat", "0x0"));
    int16_t h = DosCreate(T("OLD.DAT"));
    ASSERT_GE(h, 5);
    DosClose(h);
    EXPECT_EQ(Read("old.dat"), "");
    // A hidden or system file is not created over: its bits are not the new file's archive bit.
    for (const char* value : {"0x22", "0x24"}) {
        MakeFile("keep.dat", "kept");
        ASSERT_TRUE(SetDosAttrib("keep.dat", value));
        EXPECT_EQ(DosCreate(T("KEEP.DAT")), -DosErrAccessDenied) << value;
        EXPECT_EQ(Read("keep.dat"), "kept") << value;
    }
    h = DosCreate(T("NEW.DAT"));
    DosClose(h);
    SearchRec rec;
    for (const char* name : {"OLD.DAT", "NEW.DAT"}) {
        ASSERT_TRUE(DosFindFirst(T(name), AttrHidden | AttrSystem, rec)) << name;
        EXPECT_EQ(rec.attr, AttrArchive) << name;
    }
}

TEST_F(Files, SeekAnywhereAndCountTransfers) {
    int16_t h = DosCreate(T("DATA.BIN"));
    ASSERT_GE(h, 5);
    EXPECT_EQ(DosWrite(h, 3, "abc"), 3);
    DosSeek(h, 10);   // past the end
    EXPECT_EQ(DosWrite(h, 1, "z"), 1);
    DosSeek(h, 1);
    EXPECT_EQ(Content(h, 4), std::string("bc\0\0", 4));
    DosSeek(h, 11);
    EXPECT_EQ(Content(h), "");
    DosClose(h);
    EXPECT_EQ(Read("DATA.BIN"), std::string("abc\0\0\0\0\0\0\0z", 11));

    // A write of nothing cuts the file at the file pointer.
    h = DosOpen(T("DATA.BIN"));
    DosSeek(h, 2);
    EXPECT_EQ(DosWrite(h, 0, ""), 0);
    DosClose(h);
    EXPECT_EQ(Read("DATA.BIN"), "ab");

    // The head buffer reads straight from a handle.
    h = DosOpenRead(T("DATA.BIN"));
    EXPECT_EQ(DosReadHead(h, 100), 2);
    EXPECT_EQ(HeadPeek(1), 'b');
    HeadPoke(1, 'q');
    EXPECT_EQ(HeadPeek(1), 'q');
    EXPECT_EQ(HeadPeek(HeadBufferSize), 0);
    DosClose(h);
}

TEST_F(Files, FileTimeIsLocalAndSticksUntilClose) {
    const char* saved = getenv("TZ");
    std::string keep = saved ? saved : "";
    setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
    tzset();
    struct Case {
        int year, month, day, hour, minute, second;
    } cases[] = {
        {1999, 12, 15, 8, 0, 0},      // winter
        {2005, 7, 1, 12, 34, 56},     // summer time
        {1980, 1, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        int16_t h = DosCreate(T("STAMP.DAT"));
        ASSERT_GE(h, 5);
        uint16_t time = static_cast<uint16_t>(c.hour << 11 | c.minute << 5 | c.second / 2);
        uint16_t date = static_cast<uint16_t>((c.year - 1980) << 9 | c.month << 5 | c.day);
        EXPECT_EQ(DosSetFileTime(h, time, date), 0);
        EXPECT_EQ(DosWrite(h, 5, "later"), 5);
        DosClose(h);
        struct stat st;
        ASSERT_EQ(stat(Path("STAMP.DAT").c_str(), &st), 0);
        struct tm t;
        localtime_r(&st.st_mtime, &t);
        EXPECT_EQ(t.tm_year + 1900, c.year);
        EXPECT_EQ(t.tm_mon + 1, c.month);
        EXPECT_EQ(t.tm_mday, c.day);
        EXPECT_EQ(t.tm_hour, c.hour) << c.year;
        EXPECT_EQ(t.tm_min, c.minute);
        EXPECT_EQ(t.tm_sec, c.second);
    }
    if (saved) setenv("TZ", keep.c_str(), 1);
    else unsetenv("TZ");
    tzset();
}

TEST_F(Files, OpenOutputNameFollowsTheCreatedFileBeingWritten) {
    EXPECT_EQ(HostOpenOutputName(), nullptr);
    int16_t out = DosCreate(T("OUT.DAT"));
    ASSERT_GE(out, 5);
    EXPECT_STREQ(HostOpenOutputName(), "OUT.DAT");   // already cut to nothing
    DosWrite(out, 1, "x");
    ASSERT_NE(HostOpenOutputName(), nullptr);
    EXPECT_STREQ(HostOpenOutputName(), "OUT.DAT");

    // Files only opened, and devices, are never named.
    MakeFile("in.dat");
    int16_t in = DosOpen(T("IN.DAT"));
    DosWrite(in, 1, "y");
    int16_t nul = DosCreate(T("NUL"));
    EXPECT_EQ(DosWrite(nul, 3, "abc"), 3);
    EXPECT_STREQ(HostOpenOutputName(), "OUT.DAT");
    DosClose(nul);
    DosClose(in);
    DosClose(out);
    EXPECT_EQ(HostOpenOutputName(), nullptr);
    EXPECT_FALSE(Exists("NUL"));
}

// A drive holds files and folders only: a FIFO or a link to a character
// device is refused at once instead of blocking or reading without end.
TEST_F(Files, EntriesThatAreNeitherFilesNorFoldersAreRefused) {
    ASSERT_EQ(mkfifo(Path("fifo.sys").c_str(), 0644), 0);
    // Held open for writing here, so that even an open that waits for a
    // writer returns, and the refusal is what is tested.
    int writer = open(Path("fifo.sys").c_str(), O_RDWR | O_NONBLOCK);
    ASSERT_GE(writer, 0);
    ASSERT_EQ(symlink("/dev/zero", Path("zero.sys").c_str()), 0);
    for (const char* name : {"FIFO.SYS", "ZERO.SYS"}) {
        EXPECT_EQ(DosOpenRead(T(name)), -DosErrAccessDenied) << name;
        EXPECT_EQ(DosOpen(T(name)), -DosErrAccessDenied) << name;
        EXPECT_EQ(DosCreate(T(name)), -DosErrAccessDenied) << name;
    }
    close(writer);
    struct stat st;
    ASSERT_EQ(lstat(Path("fifo.sys").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
    ASSERT_EQ(lstat(Path("zero.sys").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // A link to a plain file is that file, and the device names still work.
    MakeFile("real.txt", "real");
    ASSERT_EQ(symlink("real.txt", Path("link.txt").c_str()), 0);
    int16_t h = DosOpenRead(T("LINK.TXT"));
    ASSERT_GE(h, 5);
    EXPECT_EQ(Content(h), "real");
    DosClose(h);
    h = DosOpen(T("NUL"));
    ASSERT_GE(h, 5);
    DosClose(h);
}
