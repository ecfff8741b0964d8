// Symbolic links on a drive: never written through, never followed out of
// the drive's folder, removed as themselves; read through inside the drive.
#include "tests/platform/host/dos_fixture.h"

#include <dirent.h>
#include <string.h>

#include <map>

#include "platform/host/drives.h"

namespace {

// One entry as the host has it: kind, bytes or link target, mode, DOS attribute.
struct Entry {
    // One of three letters set by Tree: 'l' for a symbolic link, 'd' for a folder, 'f' for
    // whatever else is found.
    char kind;
    std::string data;
    mode_t mode;
    // The raw bytes of the user.DOSATTRIB extended attribute, or empty when none could be read.
    std::string attrib;
    bool operator==(const Entry& o) const {
        return kind == o.kind && data == o.data && mode == o.mode && attrib == o.attrib;
    }
};

// GoogleTest finds this by argument-dependent lookup, so a failed comparison of two trees prints
// readable entries. The mode is shown in octal, and the stream is then set back to decimal.
void PrintTo(const Entry& e, std::ostream* os) {
    *os << e.kind << " " << std::oct << e.mode << std::dec << " [" << e.attrib << "] " << e.data;
}

// Gives each test a second folder next to the drive's own, holding files that a link can aim at.
// Tests take a Tree of it before the DOS calls and compare it afterwards, so a changed byte, mode,
// attribute or name shows up.
class Links : public DosTest {
protected:
    std::string outside;   // a folder beside C:'s, on no drive but Z:

    void SetUp() override {
        DosTest::SetUp();
        // mkdtemp overwrites the X's in place, so this has to be a writable array and not a
        // pointer to a literal.
        char folder[] = BINARY_DIR "/outside-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        outside = folder;
        Put(outside + "/victim.txt", "precious", 0644);
        Put(outside + "/locked.txt", "locked", 0444);
        ASSERT_EQ(mkdir((outside + "/data").c_str(), 0755), 0);
        Put(outside + "/data/OLD.VTA", "data", 0644);
        // The length 4 stores the characters without a terminator. With an attribute present from
        // the start, Tree can show one that was altered or removed as well as one that was added.
        setxattr((outside + "/victim.txt").c_str(), "user.DOSATTRIB", "0x21", 4, 0);
    }

    void TearDown() override {
        DosTest::TearDown();
        // FTW_DEPTH visits a folder's contents before the folder, which remove needs because it
        // only takes empty folders. FTW_PHYS keeps the walk from following links out of the tree.
        nftw(outside.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); },
             16, FTW_DEPTH | FTW_PHYS);
    }

    static void Put(const std::string& path, const std::string& content, mode_t mode) {
        int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << path;
        ASSERT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
        close(fd);
        // The mode given to open is cut by the umask, so the exact mode is set here, after the
        // content is written.
        chmod(path.c_str(), mode);
    }

    // The target is stored as text and need not exist. A relative one is resolved from the folder
    // that holds the link, not from the test's working directory.
    void Link(const std::string& rel, const std::string& target) {
        ASSERT_EQ(symlink(target.c_str(), Path(rel).c_str()), 0) << rel;
    }

    bool IsLink(const std::string& rel) const {
        struct stat st;
        return lstat(Path(rel).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    }

    // Every entry below a folder, links not followed.
    static std::map<std::string, Entry> Tree(const std::string& top) {
        std::map<std::string, Entry> out;
        // Folders still to be read, relative to top. The empty string is top itself, so keys start
        // with a slash, as in "/data/OLD.VTA".
        std::vector<std::string> todo{""};
        while (!todo.empty()) {
            std::string rel = todo.back();
            todo.pop_back();
            DIR* d = opendir((top + rel).c_str());
            if (!d) continue;
            while (struct dirent* e = readdir(d)) {
                std::string name = e->d_name;
                if (name == "." || name == "..") continue;
                std::string r = rel + "/" + name, p = top + r;
                struct stat st;
                // lstat describes the link itself. With stat, a link to a folder would look like a
                // folder and be walked into.
                lstat(p.c_str(), &st);
                Entry en{'f', "", st.st_mode & 07777, ""};
                char buf[256];
                ssize_t n = lgetxattr(p.c_str(), "user.DOSATTRIB", buf, sizeof buf);
                if (n > 0) en.attrib.assign(buf, static_cast<size_t>(n));
                if (S_ISLNK(st.st_mode)) {
                    en.kind = 'l';
                    // readlink adds no terminator, so its count sets the length; a failure leaves
                    // the data empty.
                    n = readlink(p.c_str(), buf, sizeof buf);
                    en.data.assign(buf, n > 0 ? static_cast<size_t>(n) : 0);
                } else if (S_ISDIR(st.st_mode)) {
                    en.kind = 'd';
                    // Only real folders are queued, so a link that points back up the tree cannot
                    // make the walk endless.
                    todo.push_back(r);
                } else {
                    int fd = open(p.c_str(), O_RDONLY);
                    for (ssize_t k; fd >= 0 && (k = read(fd, buf, sizeof buf)) > 0;)
                        en.data.append(buf, static_cast<size_t>(k));
                    if (fd >= 0) close(fd);
                }
                // The map orders entries by path, so the order in which readdir returns them does
                // not affect a comparison.
                out[r] = en;
            }
            closedir(d);
        }
        return out;
    }
};

// Reduces a handle to 0 so that opening calls can be compared like those that return a plain
// status. Handle 5 is closed and gives 0, while -DosErrAccessDenied comes back unchanged. Closing
// here also keeps handles from piling up in the loops.
int16_t Status(int16_t h) {
    if (h >= 5) {
        DosClose(h);
        return 0;
    }
    return h;
}

// Each operation that writes, on each kind of link in the last part: refused
// as access denied, the link left as it was, nothing changed where it points.
TEST_F(Links, NothingIsWrittenThroughALink) {
    MakeFile("inside.txt", "mine");
    MakeDir("sub");
    Link("OUT.TXT", outside + "/victim.txt");
    Link("GONE.TXT", outside + "/nothere.txt");
    Link("RO.TXT", outside + "/locked.txt");
    Link("IN.TXT", "inside.txt");
    // Keeps only the last part of the outside path: for ".../outside-abc123" the target becomes
    // "../outside-abc123/victim.txt". This works because both folders have the same parent.
    Link("REL.TXT", "../" + outside.substr(outside.rfind('/') + 1) + "/victim.txt");
    Link("OUTDIR", outside + "/data");
    Link("SUBLINK", "sub");
    auto before = Tree(outside);
    // Taken after the links are made, so the later comparison also covers each link's target text.
    auto mine = Tree(root);
    struct Op {
        const char* what;
        int16_t (*run)(const char* name);
    } ops[] = {
        {"create", [](const char* n) { return Status(DosCreate(T(n))); }},
        {"open", [](const char* n) { return Status(DosOpen(T(n))); }},
        {"set attributes", [](const char* n) { return DosSetAttr(T(n), 0); }},
        {"set read-only", [](const char* n) { return DosSetAttr(T(n), AttrReadOnly | AttrHidden); }},
        {"rename", [](const char* n) { return DosRename(T(n), T("NEWNAME.TXT")); }},
        {"make directory", [](const char* n) { return DosMkDir(T(n)); }},
    };
    // Eight names times six operations run on the same links with no reset between them. The
    // lower-case "out.txt" must find OUT.TXT and be refused in the same way.
    for (const char* name : {"OUT.TXT", "GONE.TXT", "RO.TXT", "IN.TXT", "REL.TXT", "OUTDIR", "SUBLINK", "out.txt"})
        for (const Op& op : ops) EXPECT_EQ(op.run(name), -DosErrAccessDenied) << op.what << " " << name;
    // Also shows that nothere.txt was not created through the dangling GONE.TXT.
    EXPECT_EQ(Tree(outside), before);
    EXPECT_EQ(Tree(root), mine);
    EXPECT_FALSE(Exists("NEWNAME.TXT"));
}

TEST_F(Links, DeletingALinkRemovesTheLinkOnly) {
    // Mode 0444 makes the target of IN.TXT read-only, as locked.txt is for RO.TXT; neither may
    // stop the link from being deleted.
    MakeFile("inside.txt", "mine", 0444);
    Link("OUT.TXT", outside + "/victim.txt");
    Link("RO.TXT", outside + "/locked.txt");
    Link("GONE.TXT", outside + "/nothere.txt");
    Link("IN.TXT", "inside.txt");
    auto before = Tree(outside);
    for (const char* name : {"OUT.TXT", "RO.TXT", "GONE.TXT", "IN.TXT"}) {
        EXPECT_EQ(DosDelete(T(name)), 0) << name;
        EXPECT_FALSE(Exists(name)) << name;
    }
    EXPECT_EQ(Tree(outside), before);
    EXPECT_EQ(Read("inside.txt"), "mine");
}

// Names whose folders pass through links: inside the drive they work, out of
// it the path is not found, and nothing is read, made, changed or deleted there.
TEST_F(Links, FoldersReachedThroughLinks) {
    MakeDir("real");
    MakeFile("real/a.txt", "a");
    Link("INDIR", "real");
    Link("ABSDIR", Path("real"));
    Link("UPDIR", "real/../real");
    Link("OUTDIR", outside + "/data");
    // A link to a link: only the second step leaves the drive, so checking the first target alone
    // would not be enough.
    Link("CHAIN", "OUTDIR");
    Link("ESCAPE", "../" + outside.substr(outside.rfind('/') + 1) + "/data");
    auto before = Tree(outside);
    for (const char* dir : {"INDIR", "ABSDIR", "UPDIR"}) {
        std::string d = dir;
        int16_t h = DosOpenRead(T(d + "\\A.TXT"));
        EXPECT_GE(h, 5) << d;
        Status(h);
        EXPECT_EQ(Status(DosCreate(T(d + "\\NEW.TXT"))), 0) << d;
        EXPECT_EQ(Read("real/NEW.TXT"), "") << d;
        // Removes the new file again, because the search below expects A.TXT alone and the next
        // round uses the same real folder.
        EXPECT_EQ(DosDelete(T(d + "\\NEW.TXT")), 0) << d;
        EXPECT_EQ(Find(d + "\\*.*", 0), std::vector<std::string>{"A.TXT"}) << d;
        EXPECT_EQ(DosChDir(T(d)), 0) << d;
        Text here;
        DosCurrentDir(here);
        EXPECT_EQ(Str(here), "C:\\REAL") << d;   // where it really is
        // Back to the root, since the names are relative: otherwise the next round would look for
        // ABSDIR inside REAL. It is an ASSERT because later rounds depend on it.
        ASSERT_EQ(DosChDir(T("\\")), 0);
    }
    for (const char* dir : {"OUTDIR", "CHAIN", "ESCAPE", "outdir"}) {
        std::string d = dir;
        EXPECT_EQ(DosOpenRead(T(d + "\\OLD.VTA")), -DosErrPathNotFound) << d;
        EXPECT_EQ(DosOpen(T(d + "\\OLD.VTA")), -DosErrPathNotFound) << d;
        EXPECT_EQ(DosCreate(T(d + "\\NEW.VTA")), -DosErrPathNotFound) << d;
        EXPECT_EQ(DosDelete(T(d + "\\OLD.VTA")), -DosErrPathNotFound) << d;
        EXPECT_EQ(DosSetAttr(T(d + "\\OLD.VTA"), AttrReadOnly), -DosErrPathNotFound) << d;
        EXPECT_EQ(DosRename(T(d + "\\OLD.VTA"), T("STOLEN.VTA")), -DosErrPathNotFound) << d;
        EXPECT_EQ(DosMkDir(T(d + "\\NEWDIR")), -DosErrPathNotFound) << d;
        EXPECT_NE(DosChDir(T(d)), 0) << d;
        EXPECT_TRUE(Find(d + "\\*.*", AttrReadOnly | AttrArchive).empty()) << d;
    }
    EXPECT_EQ(Tree(outside), before);
    Text here;
    DosCurrentDir(here);
    // The refused changes of directory must have left the current one at the root.
    EXPECT_EQ(Str(here), "C:\\");
}

// Reading follows a link that stays in the drive; one that leaves it is
// refused like a device, one that names nothing is not found; a search shows
// what open would reach, and nothing else.
TEST_F(Links, ReadingAndSearchingThroughLinks) {
    MakeFile("inside.txt", "mine", 0444);
    MakeDir("sub");
    MakeFile("sub/deep.txt", "deep");
    Link("IN.TXT", "inside.txt");
    Link("TWICE.TXT", "IN.TXT");
    Link("DEEP.TXT", Path("sub/deep.txt"));
    Link("OUT.TXT", outside + "/victim.txt");
    Link("GONE.TXT", "nothere.txt");
    // Points to itself, so it never resolves. The table expects access denied for it, unlike the
    // dangling GONE.TXT, which is file not found.
    Link("LOOP.TXT", "LOOP.TXT");
    struct Case {
        const char* name;
        // 0 means the open must succeed and the content is compared; any other value is the exact
        // error expected.
        int16_t open;
        const char* content;
    } cases[] = {
        {"IN.TXT", 0, "mine"},      {"TWICE.TXT", 0, "mine"},
        {"DEEP.TXT", 0, "deep"},    {"OUT.TXT", -DosErrAccessDenied, ""},
        {"GONE.TXT", -DosErrFileNotFound, ""}, {"LOOP.TXT", -DosErrAccessDenied, ""},
    };
    for (const Case& c : cases) {
        int16_t h = DosOpenRead(T(c.name));
        if (c.open) {
            EXPECT_EQ(h, c.open) << c.name;
            continue;
        }
        ASSERT_GE(h, 5) << c.name;
        char buf[16];
        // Both arguments are evaluated before the string is built, so DosRead has already filled
        // buf, and its result gives the length.
        EXPECT_EQ(std::string(buf, DosRead(h, sizeof buf, buf)), c.content) << c.name;
        DosClose(h);
    }
    EXPECT_EQ(Find("*.TXT", 0), (std::vector<std::string>{"DEEP.TXT", "IN.TXT", "INSIDE.TXT", "TWICE.TXT"}));
    SearchRec rec;
    ASSERT_TRUE(DosFindFirst(T("IN.TXT"), 0, rec));
    // The size of the target's "mine", 4 bytes, not the 10 characters of the link text
    // "inside.txt".
    EXPECT_EQ(rec.size, 4);
    // Read-only comes from the target's mode 0444.
    EXPECT_EQ(rec.attr, AttrReadOnly | AttrArchive);
}

// Z: is the host's root: it holds every place, so its links are followed anywhere.
TEST_F(Links, TheHostRootHoldsEverything) {
    Link("OUT.TXT", outside + "/victim.txt");
    Link("OUTDIR", outside + "/data");
    // Builds the DOS spelling of the drive's host folder: "/x/c/" becomes "Z:\x\c\". Path("") has
    // to end in a slash, because file names are appended directly.
    std::string z = "Z:" + Path("");
    for (char& ch : z)
        if (ch == '/') ch = '\\';
    // The same kind of link is refused through C: in the test above; here the target lies within
    // the drive, so it opens.
    int16_t h = DosOpenRead(T(z + "OUT.TXT"));
    ASSERT_GE(h, 5);
    DosClose(h);
    h = DosOpenRead(T(z + "OUTDIR\\OLD.VTA"));
    ASSERT_GE(h, 5);
    DosClose(h);
    // Writing still never goes through the link itself.
    auto before = Tree(outside);
    EXPECT_EQ(DosCreate(T(z + "OUT.TXT")), -DosErrAccessDenied);
    EXPECT_EQ(Tree(outside), before);
}

}  // namespace
