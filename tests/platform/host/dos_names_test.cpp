// Drives, DOS names onto host paths, current directories, mkdir and the
// program's own path.
#include "tests/platform/host/dos_fixture.h"

#include <dirent.h>
#include <limits.h>

#include "platform/host/drives.h"

using Names = DosTest;

static std::string Resolve(const std::string& dos) {
    char host[4096];
    return HostResolve(dos.c_str(), host, sizeof host) ? host : "<none>";
}

TEST_F(Names, ComponentsAreFoundIgnoringCaseAndNewNamesKeepTheirSpelling) {
    MakeDir("Install");
    MakeFile("Install/ReadMe.txt");
    MakeDir("A folder with a long name");
    MakeFile("dup");
    MakeFile("DUP");
    struct Case {
        const char* dos;
        const char* host;   // relative to C:'s folder; "" for none
    } cases[] = {
        {"INSTALL\\README.TXT", "Install/ReadMe.txt"},
        {"c:/install/readme.txt", "Install/ReadMe.txt"},
        {"C:\\\\Install//\\ReadMe.txt", "Install/ReadMe.txt"},
        {".\\INSTALL\\..\\INSTALL\\.\\README.TXT", "Install/ReadMe.txt"},
        {"\\..\\..\\INSTALL", "Install"},   // ".." stops at the root
        {"C:", ""},
        {"INSTALL\\New.Dat", "Install/New.Dat"},
        {"A FOLDER WITH A LONG NAME\\x", "A folder with a long name/x"},
        {"DUP", "DUP"},   // the exact spelling wins
        {"dup", "dup"},
        {"Dup", "DUP"},   // else the first in byte order
        {"INSTALL\\NUL", "/dev/null"},
        {"install\\con.txt", "/dev/null"},
    };
    for (const Case& c : cases) {
        std::string want = c.host[0] == '/' ? c.host : c.host[0] ? Path(c.host) : root;
        EXPECT_EQ(Resolve(c.dos), want) << c.dos;
    }
    for (const char* bad : {"NOSUCH\\FILE", "INSTALL\\README.TXT\\X", "Q:\\X", "1:\\X", "NOSUCH\\NUL"})
        EXPECT_EQ(Resolve(bad), "<none>") << bad;

    // A new file really is created with the spelling it was given.
    int16_t h = DosCreate(T("install\\New.Dat"));
    ASSERT_GE(h, 5);
    DosClose(h);
    EXPECT_TRUE(Exists("Install/New.Dat"));
    EXPECT_FALSE(Exists("install"));
}

TEST_F(Names, CurrentDirectoryForms) {
    MakeDir("Install");
    MakeDir("Install/Sub");
    Text dir;
    DosCurrentDir(dir);
    EXPECT_EQ(Str(dir), "C:\\");
    struct Step {
        const char* path;
        int16_t result;
        const char* current;
    } steps[] = {
        {"install", 0, "C:\\INSTALL"},
        {"sub\\", 0, "C:\\INSTALL\\SUB"},
        {"..", 0, "C:\\INSTALL"},
        {"\\", 0, "C:\\"},
        {"C:\\INSTALL\\SUB", 0, "C:\\INSTALL\\SUB"},
        {"C:", 0, "C:\\INSTALL\\SUB"},
        {"", -DosErrPathNotFound, "C:\\INSTALL\\SUB"},
        {"NOSUCH", -DosErrPathNotFound, "C:\\INSTALL\\SUB"},
        {"Q:\\", -DosErrPathNotFound, "C:\\INSTALL\\SUB"},
    };
    for (const Step& s : steps) {
        EXPECT_EQ(DosChDir(T(s.path)), s.result) << s.path;
        DosCurrentDir(dir);
        EXPECT_EQ(Str(dir), s.current) << s.path;
    }
    MakeFile("Install/Sub/plain.txt");
    EXPECT_EQ(DosChDir(T("PLAIN.TXT")), -DosErrPathNotFound);
}

TEST_F(Names, EachDriveKeepsItsOwnDirectory) {
    std::string other = Path("other");
    MakeDir("other");
    MakeDir("other/Work");
    MakeFile("other/Work/f.txt");
    HostMapDrive('D', other.c_str());
    EXPECT_EQ(DosGetDrive(), 2);

    // chdir with a drive letter moves that drive only.
    EXPECT_EQ(DosChDir(T("D:\\WORK")), 0);
    Text dir;
    DosCurrentDir(dir);
    EXPECT_EQ(Str(dir), "C:\\");
    EXPECT_EQ(DosGetDrive(), 2);
    // Names with that drive and no backslash start from its directory.
    EXPECT_EQ(Resolve("D:F.TXT"), other + "/Work/f.txt");

    DosSetDrive(3);
    DosCurrentDir(dir);
    EXPECT_EQ(Str(dir), "D:\\WORK");
    EXPECT_EQ(Resolve("f.txt"), other + "/Work/f.txt");

    DosSetDrive(7);    // H: is not mapped
    DosSetDrive(200);
    EXPECT_EQ(DosGetDrive(), 3);
    DosSetDrive(2);
    DosCurrentDir(dir);
    EXPECT_EQ(Str(dir), "C:\\");
}

TEST_F(Names, MakeDirectoryMakesOneLevel) {
    MakeFile("file.txt");
    struct Step {
        const char* path;
        int16_t result;
    } steps[] = {
        {"NEW", 0},
        {"NEW", -DosErrAccessDenied},
        {"new", -DosErrAccessDenied},
        {"FILE.TXT", -DosErrAccessDenied},
        {"NEW\\Sub", 0},
        {"A\\B", -DosErrPathNotFound},
        {"TRAIL\\", -DosErrPathNotFound},
        {"", -DosErrPathNotFound},
        {"NUL", -DosErrAccessDenied},
        {"Q:\\X", -DosErrPathNotFound},
    };
    for (const Step& s : steps) EXPECT_EQ(DosMkDir(T(s.path)), s.result) << s.path;
    struct stat st;
    EXPECT_EQ(stat(Path("NEW/Sub").c_str(), &st), 0);
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_FALSE(Exists("A"));
    EXPECT_FALSE(Exists("TRAIL"));
    EXPECT_FALSE(Exists("new"));
}

TEST_F(Names, ProgramPathIsADosNameOnTheClosestDrive) {
    MakeDir("Download");
    MakeFile("Download/ve170do.exe");
    std::string exe = Path("Download/ve170do.exe");
    Text path;

    HostSetProgramPath(exe.c_str());
    DosProgramPath(path);
    EXPECT_EQ(Str(path), "C:\\DOWNLOAD\\VE170DO.EXE");
    EXPECT_EQ(Resolve(Str(path)), exe);

    // A drive whose folder lies deeper wins.
    HostMapDrive('E', Path("Download").c_str());
    DosProgramPath(path);
    EXPECT_EQ(Str(path), "E:\\VE170DO.EXE");

    // Outside every mapped folder: Z:, the host's root.
    HostSetProgramPath("/bin/sh");
    char real[PATH_MAX];
    ASSERT_NE(realpath("/bin/sh", real), nullptr);
    DosProgramPath(path);
    std::string want = "Z:";
    for (const char* p = real; *p; ++p) want += *p == '/' ? '\\' : static_cast<char>(toupper(*p));
    EXPECT_EQ(Str(path), want);
    EXPECT_EQ(Resolve(Str(path)), real);

    // By default, the running executable itself.
    HostSetProgramPath(nullptr);
    DosProgramPath(path);
    ASSERT_GT(path.len, 3);
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    ASSERT_GT(n, 0);
    self[n] = 0;
    EXPECT_EQ(Resolve(Str(path)), self);
}

// DOS names the program and its folder in upper case. Beside case variants
// of either, those names still lead to the file it was started from and the
// folder it started in, for opening, searching and changing directory.
TEST_F(Names, TheProgramsOwnFileAndFolderWinOverCaseVariants) {
    struct Case {
        const char* program;               // started, relative to C:'s folder
        std::vector<const char*> others;   // case variants beside it
    } cases[] = {
        {"download/ve170do.exe", {"download/VE170DO.EXE"}},
        {"DOWNLOAD/VE170DO.EXE", {"DOWNLOAD/ve170do.exe"}},
        {"download/VE170DO.EXE", {"DOWNLOAD/VE170DO.EXE"}},
        {"Download/Ve170do.Exe", {"DOWNLOAD/VE170DO.EXE", "download/ve170do.exe", "Download/VE170DO.EXE"}},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case on a drive C: of its own.
        std::string drive = "case" + std::to_string(n++) + "/";
        MakeDir(drive);
        HostMapDrive('C', Path(drive).c_str());
        std::string program = drive + c.program, folder = program.substr(0, program.rfind('/'));
        for (const char* other : c.others) {
            std::string o = drive + other, dir = o.substr(0, o.rfind('/'));
            if (!Exists(dir)) MakeDir(dir);
            MakeFile(o, "other release, longer");
            if (dir != folder) MakeFile(dir + "/VE170DO.ZIP", "other");
        }
        if (!Exists(folder)) MakeDir(folder);
        MakeFile(program, "started");
        MakeFile(folder + "/ve170do.zip", "its archive");
        HostSetProgramPath(Path(program).c_str());
        ASSERT_TRUE(HostEnterFolder(Path(folder).c_str()));

        Text path, dir;
        DosProgramPath(path);
        DosCurrentDir(dir);
        EXPECT_EQ(Str(path), "C:\\DOWNLOAD\\VE170DO.EXE") << program;
        EXPECT_EQ(Str(dir), "C:\\DOWNLOAD") << program;
        int16_t h = DosOpen(path);
        ASSERT_GE(h, 5) << program;
        char buf[32];
        EXPECT_EQ(std::string(buf, DosRead(h, sizeof buf, buf)), "started") << program;
        DosClose(h);
        SearchRec rec;
        ASSERT_TRUE(DosFindFirst(path, AttrArchive, rec)) << program;
        EXPECT_EQ(rec.size, 7) << program;
        // The archive beside it, by the start directory's DOS name, and the
        // directory itself after a change away and back.
        EXPECT_EQ(Resolve(Str(dir) + "\\VE170DO.ZIP"), Path(folder + "/ve170do.zip")) << program;
        ASSERT_EQ(DosChDir(T("\\")), 0);
        ASSERT_EQ(DosChDir(dir), 0);
        EXPECT_EQ(Resolve("VE170DO.ZIP"), Path(folder + "/ve170do.zip")) << program;
        // Other names keep the usual rule: the exact spelling first.
        MakeFile(folder + "/x.txt");
        MakeFile(folder + "/X.TXT");
        EXPECT_EQ(Resolve("C:\\DOWNLOAD\\x.txt"), Path(folder + "/x.txt")) << program;
    }
}

TEST_F(Names, DrivesVariable) {
    MakeDir("f");
    std::string list = "c=" + Path("") + ";bad;D=" + root + "/missing/;Q;=x;" + "E=relative;" +
                       "d=" + Path("f") + ";C=/;c=" + root;
    testing::internal::CaptureStderr();
    DrivesFromList(list.c_str());
    // Each mistake is named once; folders that are not there are still mapped,
    // and of two entries for one letter the last wins.
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "VANTRELL_DRIVES: \"bad\" ignored: a drive is LETTER=/host/folder\n"
              "VANTRELL_DRIVES: \"D=" + root + "/missing/\" names no folder (yet)\n"
              "VANTRELL_DRIVES: \"Q\" ignored: a drive is LETTER=/host/folder\n"
              "VANTRELL_DRIVES: \"=x\" ignored: a drive is LETTER=/host/folder\n"
              "VANTRELL_DRIVES: \"E=relative\" is not an absolute path: taken from the current folder\n"
              "VANTRELL_DRIVES: \"E=relative\" names no folder (yet)\n"
              "VANTRELL_DRIVES: \"d=" + root + "/f\" repeats a letter: the last entry wins\n"
              "VANTRELL_DRIVES: \"C=/\" repeats a letter: the last entry wins\n"
              "VANTRELL_DRIVES: \"c=" + root + "\" repeats a letter: the last entry wins\n");
    char cwd[PATH_MAX];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    char out[8192];
    DrivesList(out, sizeof out);
    EXPECT_EQ(std::string(out), "C=" + root + ";D=" + root + "/f;E=" + cwd + "/relative;Z=/");
}

// What DOS will not make as a new name is refused, and nothing lands on the
// host; what it allows (long names, blanks, "NAME.") is made as before.
TEST_F(Names, NewNamesFollowDosRules) {
    MakeFile("src.txt", "s");
    const char* refused[] = {"A*B", "A?B", "A<B", "A>B", "A|B", "A\"B", "A+B", "A,B", "A;B", "A=B",
                             "A[B", "A]B", "A.B.C", ".VT", "A\x01" "B", "A\x1f" "B", "\\A:B"};
    for (const char* name : refused) {
        EXPECT_EQ(DosMkDir(T(name)), -DosErrPathNotFound) << name;
        EXPECT_EQ(DosCreate(T(name)), -DosErrPathNotFound) << name;
        EXPECT_EQ(DosRename(T("SRC.TXT"), T(name)), -DosErrPathNotFound) << name;
        EXPECT_FALSE(Exists(name + (name[0] == '\\'))) << name;
    }
    EXPECT_EQ(Read("src.txt"), "s");

    struct Case {
        const char* dos;
        const char* host;
    } made[] = {
        {"A LONG FOLDER NAME", "A LONG FOLDER NAME"},
        {"LONGER.EXTENSION", "LONGER.EXTENSION"},
        {"$TMP$~1", "$TMP$~1"},
        {"NEW.", "NEW"},   // an empty extension
        {"\x80\xe9t\xe9", "\x80\xe9t\xe9"},
    };
    for (const Case& c : made) {
        EXPECT_EQ(DosMkDir(T(c.dos)), 0) << c.dos;
        EXPECT_TRUE(Exists(c.host)) << c.dos;
    }
    int16_t h = DosCreate(T("NEW.\\F.TXT"));
    EXPECT_GE(h, 5);
    DosClose(h);
    EXPECT_TRUE(Exists("NEW/F.TXT"));
    EXPECT_EQ(DosRename(T("SRC.TXT"), T("MOVED.")), 0);
    EXPECT_EQ(Read("MOVED"), "s");
}

// Host entries whose names DOS could not make stay reachable by those names.
TEST_F(Names, ExistingHostNamesAreNotJudged) {
    MakeDir("x[1]");
    MakeFile("x[1]/a+b.txt", "in");
    MakeFile("old;1", "old");
    ASSERT_EQ(DosChDir(T("X[1]")), 0);
    int16_t h = DosOpen(T("A+B.TXT"));
    ASSERT_GE(h, 5);
    DosClose(h);
    h = DosCreate(T("A+B.TXT"));   // truncating an existing file makes no new name
    ASSERT_GE(h, 5);
    DosClose(h);
    EXPECT_EQ(Read("x[1]/a+b.txt"), "");
    EXPECT_EQ(DosRename(T("\\OLD;1"), T("\\OLD.1")), 0);
    EXPECT_EQ(Read("OLD.1"), "old");
    EXPECT_EQ(DosMkDir(T("\\X[1]")), -DosErrAccessDenied);   // there already
}

// A name DOS would cut short at a NUL, or refuse for another control byte,
// or cut at 254 characters, is refused whole by every service, so nothing
// happens to the file its first part names.
TEST_F(Names, NamesThatWouldBeCutAreRefused) {
    MakeFile("LETTER.DOC", "keep");
    MakeDir("VT");
    const std::string nul("LETTER.DOC\0", 11), probe("LETTER.DOC\0\\TE$T.$$$", 20);
    const std::string names[] = {nul, probe, "LETTER\x01.DOC", "LETTER.DOC\x1b", std::string(255, 'L'),
                                 "VT\\" + std::string(252, 'x')};
    for (const std::string& n : names) {
        SCOPED_TRACE(testing::PrintToString(n.substr(0, 24)));
        Text t = TextOfBytes(reinterpret_cast<const uint8_t*>(n.data()), static_cast<uint16_t>(n.size()));
        ASSERT_EQ(t.len, n.size());
        EXPECT_EQ(DosCreate(t), -DosErrPathNotFound);
        EXPECT_EQ(DosOpen(t), -DosErrPathNotFound);
        EXPECT_EQ(DosOpenRead(t), -DosErrPathNotFound);
        EXPECT_EQ(DosDelete(t), -DosErrPathNotFound);
        EXPECT_EQ(DosSetAttr(t, AttrReadOnly), -DosErrPathNotFound);
        EXPECT_EQ(DosRename(t, T("NEW.DOC")), -DosErrPathNotFound);
        EXPECT_EQ(DosRename(T("LETTER.DOC"), t), -DosErrPathNotFound);
        EXPECT_EQ(DosMkDir(t), -DosErrPathNotFound);
        EXPECT_EQ(DosChDir(t), -DosErrPathNotFound);
        SearchRec rec;
        EXPECT_FALSE(DosFindFirst(t, AttrArchive, rec));
        EXPECT_EQ(DosExec(t, T("/c X")), -1);
    }
    EXPECT_EQ(Read("LETTER.DOC"), "keep");
    struct stat st;
    ASSERT_EQ(stat(Path("LETTER.DOC").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644u);
    EXPECT_FALSE(Exists("NEW.DOC"));
    Text dir;
    DosCurrentDir(dir);
    EXPECT_EQ(Str(dir), "C:\\");
}

// The current directory is held: swapped for a link to a folder outside the
// drive (as a child might do), names in it still reach the folder it was.
TEST_F(Names, TheCurrentDirectoryIsHeldWhateverItsNameLeadsToLater) {
    char folder[] = BINARY_DIR "/outside-XXXXXX";
    ASSERT_NE(mkdtemp(folder), nullptr);
    const std::string out = folder;
    MakeDir("VT");
    ASSERT_EQ(DosChDir(T("C:\\VT")), 0);
    ASSERT_EQ(rename(Path("VT").c_str(), Path("VT.REAL").c_str()), 0);
    ASSERT_EQ(symlink(out.c_str(), Path("VT").c_str()), 0);
    int16_t h = DosCreate(T("NEW.TXT"));
    ASSERT_GE(h, 5);
    DosClose(h);
    EXPECT_TRUE(Exists("VT.REAL/NEW.TXT"));
    EXPECT_EQ(DosMkDir(T("SUB")), 0);
    EXPECT_TRUE(Exists("VT.REAL/SUB"));
    EXPECT_EQ(Find("*.*", AttrDirectory), (std::vector<std::string>{"NEW.TXT", "SUB"}));
    // By its name from the root, the folder is now the link, and is refused.
    EXPECT_EQ(DosCreate(T("C:\\VT\\OTHER.TXT")), -DosErrPathNotFound);
    DIR* d = opendir(out.c_str());
    ASSERT_NE(d, nullptr);
    int entries = 0;
    while (readdir(d)) ++entries;
    closedir(d);
    EXPECT_EQ(entries, 2);   // . and .. only
    rmdir(out.c_str());
}
