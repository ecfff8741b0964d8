// Drive letters over host folders and the walk from a DOS name to an entry of
// a held folder. Each component is looked up case-insensitively (the exact
// spelling first), so long host names stay reachable; a missing last
// component keeps the spelling it was given.
#include "platform/host/drives.h"
#include "platform/dos.h"
#include "platform/host/host.h"
#include "platform/host/listing.h"
#include "platform/host/say.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { RootMax = 1024, LinkLimit = 40 };
enum { FolderFlags = O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC };

// Roots are stored without a trailing slash, so the host root "/" is "".
static char g_root[DriveCount][RootMax];
static bool g_mapped[DriveCount];
static char g_dir[DriveCount][DirMax];
// Descriptors: each drive's folder, opened once it is first used, and its
// current directory from the first change of directory on. 0 is none (the
// standard descriptors are always open, so no folder gets it).
enum { Unopened = 0 };
static int g_rootFd[DriveCount];
static int g_dirFd[DriveCount];
static struct stat g_rootStat[DriveCount];
static uint8_t g_current = DriveZ;
static char g_prefer[PreferCount][HostPathMax];


bool SameNameIgnoringCase(const char* a, const char* b) {
    for (; *a && *b; ++a, ++b)
        if (UpperAscii(*a) != UpperAscii(*b)) return false;
    return *a == *b;
}

static bool IsSep(char c) { return c == '\\' || c == '/'; }

// Devices keep their meaning with any extension and in any directory.
bool IsDeviceName(const char* component) {
    char base[6];
    size_t n = 0;
    while (component[n] && component[n] != '.') {
        if (n == 5) return false;
        base[n] = UpperAscii(component[n]);
        ++n;
    }
    base[n] = 0;
    static const char* const plain[] = {"NUL", "CON", "AUX", "PRN"};
    for (const char* d : plain)
        if (strcmp(base, d) == 0) return true;
    return n == 4 && (memcmp(base, "COM", 3) == 0 || memcmp(base, "LPT", 3) == 0) &&
           base[3] >= '1' && base[3] <= '9';
}

int16_t DosError(int err) {
    switch (err) {
    case ENOENT: return -DosErrFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG: return -DosErrPathNotFound;
    case EMFILE:
    case ENFILE: return -4;
    case EXDEV: return -17;   // not the same device
    default: return -DosErrAccessDenied;
    }
}

static void CloseHeld(int& fd) {
    if (fd > 0) {
        ListingForget(fd);
        close(fd);
    }
    fd = Unopened;
}

// --- the table ------------------------------------------------------------------
static void MapFolder(uint8_t drive, const char* folder) {
    char abs[HostPathMax];
    if (!realpath(folder, abs)) {
        // A folder that is not there yet keeps its spelling, made absolute.
        abs[0] = 0;
        if (folder[0] != '/' && (!getcwd(abs, sizeof abs) || strlen(abs) + 1 >= sizeof abs)) return;
        size_t n = strlen(abs);
        if (n + strlen(folder) + 2 > sizeof abs) return;
        if (folder[0] != '/') abs[n++] = '/';
        strcpy(abs + n, folder);
    }
    size_t n = strlen(abs);
    while (n > 0 && abs[n - 1] == '/') abs[--n] = 0;
    if (n >= RootMax) return;
    memcpy(g_root[drive], abs, n + 1);
    g_mapped[drive] = true;
    g_dir[drive][0] = 0;
    CloseHeld(g_rootFd[drive]);
    CloseHeld(g_dirFd[drive]);
}

void DrivesReset() {
    for (uint8_t d = 0; d < DriveCount; ++d) {
        g_mapped[d] = false;
        g_root[d][0] = g_dir[d][0] = 0;
        CloseHeld(g_rootFd[d]);
        CloseHeld(g_dirFd[d]);
    }
    g_mapped[DriveZ] = true;
    g_current = DriveZ;
    for (char* p : g_prefer) p[0] = 0;
}

static int DriveOfLetter(char letter) {
    char u = UpperAscii(letter);
    return u >= 'A' && u <= 'Z' ? u - 'A' : -1;
}

// A mistyped setting is said once on standard error, not silently dropped.
static void WarnDrive(const char* entry, size_t n, const char* why) {
    HostSay("VANTRELL_DRIVES: \"");
    HostSayValue(entry, n);
    HostSay(why);
}

void DrivesFromList(const char* list) {
    uint32_t seen = 0;   // a bit per letter
    while (list && *list) {
        const char* end = strchr(list, ';');
        size_t n = end ? static_cast<size_t>(end - list) : strlen(list);
        int drive = DriveOfLetter(list[0]);
        if (n > 2 && list[1] == '=' && drive >= 0 && n - 2 < HostPathMax) {
            char folder[HostPathMax];
            memcpy(folder, list + 2, n - 2);
            folder[n - 2] = 0;
            if (seen >> drive & 1) WarnDrive(list, n, "\" repeats a letter: the last entry wins\n");
            seen |= 1u << drive;
            if (folder[0] != '/')
                WarnDrive(list, n, "\" is not an absolute path: taken from the current folder\n");
            int fd = open(folder, O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (fd < 0) WarnDrive(list, n, "\" names no folder (yet)\n");
            else close(fd);
            MapFolder(static_cast<uint8_t>(drive), folder);
        } else if (n > 0) {
            WarnDrive(list, n, "\" ignored: a drive is LETTER=/host/folder\n");
        }
        list = end ? end + 1 : nullptr;
    }
}

void HostMapDrive(char letter, const char* hostFolder) {
    int drive = DriveOfLetter(letter);
    if (drive < 0) return;
    if (!hostFolder || !*hostFolder) {
        g_mapped[drive] = false;
        return;
    }
    MapFolder(static_cast<uint8_t>(drive), hostFolder);
}

bool DriveMapped(uint8_t drive) { return drive < DriveCount && g_mapped[drive]; }
uint8_t CurrentDrive() { return g_current; }

void SelectDrive(uint8_t drive) {
    if (DriveMapped(drive)) g_current = drive;
}

const char* DriveDir(uint8_t drive) { return drive < DriveCount ? g_dir[drive] : ""; }

// The drive's folder, opened the first time it is needed (a mapped folder
// may not be there yet); the mapping itself may pass through links.
static int RootFd(uint8_t drive) {
    int& fd = g_rootFd[drive];
    if (fd <= 0) {
        fd = open(g_root[drive][0] ? g_root[drive] : "/", O_PATH | O_DIRECTORY | O_CLOEXEC);
        if (fd > 0) fstat(fd, &g_rootStat[drive]);
    }
    return fd > 0 ? fd : -1;
}

static bool SameEntry(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

static void Join(char* out, size_t size, const char* root, const char* rel) {
    size_t n = strlen(root);
    if (n >= size) n = size - 1;
    memcpy(out, root, n);
    if (*rel && n + 1 < size) out[n++] = '/';
    size_t m = strlen(rel);
    if (n + m >= size) m = size - 1 - n;
    memcpy(out + n, rel, m);
    n += m;
    if (n == 0) out[n++] = '/';
    out[n] = 0;
}

void DrivePath(uint8_t drive, const char* rel, char* out, size_t size) {
    Join(out, size, drive < DriveCount ? g_root[drive] : "", rel);
}

void DriveDirPath(uint8_t drive, char* out, size_t size) {
    if (drive >= DriveCount) drive = g_current;
    Join(out, size, g_root[drive], g_dir[drive]);
}

bool HostToDrive(const char* hostPath, uint8_t& drive, const char*& rest) {
    int best = -1;
    size_t bestLen = 0;
    for (uint8_t d = 0; d < DriveCount; ++d) {
        if (!g_mapped[d]) continue;
        size_t n = strlen(g_root[d]);
        if (strncmp(hostPath, g_root[d], n) != 0) continue;
        if (hostPath[n] != 0 && hostPath[n] != '/') continue;
        if (best < 0 || n > bestLen) {
            best = d;
            bestLen = n;
        }
    }
    if (best < 0 || hostPath[0] != '/') return false;
    drive = static_cast<uint8_t>(best);
    rest = hostPath + bestLen;
    while (*rest == '/') ++rest;
    return true;
}

void DrivesList(char* out, size_t size) {
    size_t n = 0;
    out[0] = 0;
    for (uint8_t d = 0; d < DriveCount; ++d) {
        if (!g_mapped[d]) continue;
        const char* root = g_root[d][0] ? g_root[d] : "/";
        size_t m = strlen(root);
        if (n + m + 4 >= size) break;
        if (n) out[n++] = ';';
        out[n++] = static_cast<char>('A' + d);
        out[n++] = '=';
        memcpy(out + n, root, m + 1);
        n += m;
    }
}

// --- the walk -------------------------------------------------------------------
// Where a walk stands: a folder, and while it lies in the drive's folder its
// path below it. Links on the way are followed by walking what they hold
// from the folder they lie in, so each step is one openat that follows
// nothing, and whether the place is in the drive is told by comparing the
// folder with the drive's own, never by a path.

static void SetFolder(Resolved& w, int fd, bool owned) {
    if (w.ownsDir) close(w.dir);
    w.dir = fd;
    w.ownsDir = owned;
}

// The walk starts at the drive's folder, or for a relative name at the
// drive's held current directory.
static int StartAt(Resolved& w, uint8_t drive, bool fromRoot) {
    w.drive = drive;
    w.inside = true;
    w.ownsDir = false;
    w.links = 0;
    w.dir = RootFd(drive);
    w.relLen = 0;
    w.rel[0] = 0;
    if (w.dir < 0) return DosErrPathNotFound;
    if (fromRoot || g_dirFd[drive] <= 0) return 0;
    w.dir = g_dirFd[drive];
    w.relLen = strlen(g_dir[drive]);
    memcpy(w.rel, g_dir[drive], w.relLen + 1);
    return 0;
}

// Outside the drive, a step may arrive at its folder again.
static void NoteArrival(Resolved& w) {
    struct stat st;
    if (w.inside || fstat(w.dir, &st) != 0 || !SameEntry(st, g_rootStat[w.drive])) return;
    w.inside = true;
    w.relLen = 0;
    w.rel[0] = 0;
}

// "..": DOS stops at the drive's root; a link's text may climb out of it.
static int StepUp(Resolved& w, bool dos) {
    if (w.inside && w.relLen == 0 && (dos || !g_root[w.drive][0])) return 0;
    if (w.inside && w.relLen > 0) {
        while (w.relLen > 0 && w.rel[w.relLen - 1] != '/') --w.relLen;
        if (w.relLen > 0) --w.relLen;
        w.rel[w.relLen] = 0;
        if (w.relLen == 0) {
            SetFolder(w, g_rootFd[w.drive], false);
            return 0;
        }
    } else {
        w.inside = false;
    }
    int fd = openat(w.dir, "..", FolderFlags);
    if (fd < 0) return DosErrPathNotFound;
    SetFolder(w, fd, true);
    NoteArrival(w);
    return 0;
}

// Into the folder entry `name` of the walker's folder (no link followed).
static int StepInto(Resolved& w, const char* name) {
    int fd = openat(w.dir, name, FolderFlags);
    if (fd < 0) return DosErrPathNotFound;
    SetFolder(w, fd, true);
    if (!w.inside) {
        NoteArrival(w);
        return 0;
    }
    size_t n = strlen(name);
    if (w.relLen + (w.relLen > 0) + n >= DirMax) return DosErrPathNotFound;
    if (w.relLen) w.rel[w.relLen++] = '/';
    memcpy(w.rel + w.relLen, name, n + 1);
    w.relLen += n;
    return 0;
}

void PreferHostPath(int which, const char* hostPath) {
    g_prefer[which][0] = 0;
    if (hostPath && strlen(hostPath) < HostPathMax) strcpy(g_prefer[which], hostPath);
}

// The preferred spelling of name (n bytes, any case) in the walker's folder, or nullptr.
static const char* Preferred(const Resolved& w, const char* name, size_t n) {
    const char* root = g_root[w.drive];
    const size_t rootLen = strlen(root);
    for (const char* p : g_prefer) {
        if (strncmp(p, root, rootLen) != 0) continue;
        const char* c = p + rootLen;
        if (w.relLen) {
            if (*c != '/' || strncmp(c + 1, w.rel, w.relLen) != 0) continue;
            c += 1 + w.relLen;
        }
        if (*c++ != '/') continue;
        size_t i = 0;
        while (i < n && UpperAscii(c[i]) == UpperAscii(name[i])) ++i;
        if (i == n && (c[n] == '/' || c[n] == 0)) return c;
    }
    return nullptr;
}

// Finds the DOS component `name` in the walker's folder (the preferred
// spelling first, then the exact one, else the first of the case-insensitive
// matches in byte order) and leaves its host spelling in `out`. st is the
// entry itself, not what a link names.
static bool Lookup(const Resolved& w, const char* name, size_t n, char* out, struct stat& st, bool dos) {
    const char* preferred = dos && w.inside ? Preferred(w, name, n) : nullptr;
    memcpy(out, preferred ? preferred : name, n);
    out[n] = 0;
    if (fstatat(w.dir, out, &st, AT_SYMLINK_NOFOLLOW) == 0) return true;
    if (!dos) return false;   // a link's text names its entries exactly
    static DirReader dir;
    DirStartIn(dir, w.dir, !w.ownsDir);   // not owned: a held folder
    char best[EntryNameMax] = "";
    while (const char* e = DirNext(dir))
        if (SameNameIgnoringCase(e, out) && (!best[0] || strcmp(e, best) < 0)) strcpy(best, e);
    if (!best[0]) return false;
    strcpy(out, best);
    return fstatat(w.dir, out, &st, AT_SYMLINK_NOFOLLOW) == 0;
}

static void Clear(Resolved& r) {
    if (r.ownsDir) close(r.dir);
    r.dir = -1;
    r.ownsDir = r.exists = r.device = r.directory = r.link = false;
}

Resolved::~Resolved() { Clear(*this); }

// The walker's folder holds the result: the entry `name` in it.
static void Settle(Resolved& w, const char* name, bool found, const struct stat& st) {
    strcpy(w.name, name);
    w.exists = found;
    w.directory = found && S_ISDIR(st.st_mode);
    if (found) w.st = st;
}

static int Walk(Resolved& w, const char* p, const char* end, bool dos, bool into, LastLink last);

// Follows the link `name` of the walker's folder: what it holds is walked
// from there (from the host's root when absolute). With `into` it must lead
// to a folder; else its last part becomes the result.
static int FollowLink(Resolved& w, const char* name, bool into) {
    char target[HostPathMax];
    ssize_t n = ++w.links > LinkLimit ? -1 : readlinkat(w.dir, name, target, sizeof target - 1);
    if (n <= 0) return DosErrAccessDenied;
    if (target[0] == '/') {
        int fd = open("/", FolderFlags);
        if (fd < 0) return DosErrAccessDenied;
        SetFolder(w, fd, true);
        w.inside = false;
        NoteArrival(w);
    }
    return Walk(w, target, target + n, false, into, FollowLastLink);
}

// Walks the name [p, end) from the walker's place: DOS names with DOS's
// lookup, a link's text as the kernel would read it. Every component is a
// folder to enter when `into`, else the last one is the result's entry.
static int Walk(Resolved& w, const char* p, const char* end, bool dos, bool into, LastLink last) {
    char name[EntryNameMax];
    for (;;) {
        while (p < end && IsSep(*p)) ++p;
        const char* start = p;
        while (p < end && !IsSep(*p)) ++p;
        size_t n = static_cast<size_t>(p - start);
        const char* q = p;
        while (q < end && IsSep(*q)) ++q;
        const bool final = q >= end;
        // The folder itself: an empty rest, ".", "..", or a name that ends in a separator.
        const bool self = n == 0 || (n == 1 && *start == '.') || (n == 2 && start[0] == '.' && start[1] == '.');
        if (self) {
            if (n == 2) {
                if (int e = StepUp(w, dos)) return e;
            }
            if (!final) continue;
            if (!w.inside) return into ? DosErrPathNotFound : DosErrAccessDenied;
            strcpy(w.name, ".");
            w.exists = w.directory = true;
            return 0;
        }
        if (n >= EntryNameMax) return DosErrPathNotFound;
        memcpy(name, start, n);
        name[n] = 0;
        // "VT." is VT with an empty extension, as DOS reads it.
        if (dos && strchr(name, '.') == name + n - 1) name[--n] = 0;
        char host[EntryNameMax];
        struct stat st;
        const bool found = Lookup(w, name, n, host, st, dos);
        const bool folder = into || q != p || !final;   // "NAME\" means the folder
        if (folder) {
            if (!found) return DosErrPathNotFound;
            int e = S_ISLNK(st.st_mode) ? FollowLink(w, host, true) : StepInto(w, host);
            if (e) return DosErrPathNotFound;
            p = q;   // at the end, the folder itself is the result
            continue;
        }
        // The last part.
        if (found && S_ISLNK(st.st_mode)) {
            if (last == KeepLastLink) {
                if (!w.inside) return DosErrAccessDenied;
                Settle(w, host, true, st);
                w.link = true;
                return 0;
            }
            int e = FollowLink(w, host, false);
            // A link that names nothing is not found; one that leads out is refused.
            return e == DosErrPathNotFound ? DosErrFileNotFound : e;
        }
        if (!w.inside) return DosErrAccessDenied;
        Settle(w, host, found, st);
        // A device needs its folder to exist, as in "IF EXIST DIR\NUL".
        if (dos && IsDeviceName(name)) {
            w.device = w.exists = true;
            w.directory = false;
        }
        return 0;
    }
}

static int Resolve(uint8_t drive, bool fromRoot, const char* p, const char* end, bool into, LastLink last,
                   Resolved& r) {
    Clear(r);
    int e = StartAt(r, drive, fromRoot);
    if (!e) e = Walk(r, p, end, true, into, last);
    if (e) Clear(r);
    return e;
}

// A host path below a drive's folder, walked from there.
static int ResolveBelowRoot(uint8_t drive, const char* rest, bool into, Resolved& r) {
    return Resolve(drive, true, rest, rest + strlen(rest), into, FollowLastLink, r);
}

// Control characters never reach DOS in a name: a NUL would cut it short.
static bool NameTakable(const char* z, size_t n, size_t max = DosNameMax) {
    if (n > max) return false;
    for (size_t i = 0; i < n; ++i)
        if (static_cast<unsigned char>(z[i]) < 0x20) return false;
    return true;
}

static int ResolveName(const char* dosName, size_t len, Resolved& r, bool emptyIsPath, LastLink last, bool into) {
    Clear(r);
    const char* p = dosName;
    const char* end = dosName + len;
    uint8_t drive = g_current;
    if (!NameTakable(dosName, len)) return DosErrPathNotFound;
    if (len >= 2 && p[1] == ':') {
        int d = DriveOfLetter(p[0]);
        if (d < 0) return DosErrPathNotFound;
        drive = static_cast<uint8_t>(d);
        p += 2;
    } else if (len == 0) {
        return emptyIsPath ? DosErrPathNotFound : DosErrFileNotFound;
    }
    if (!DriveMapped(drive)) return DosErrPathNotFound;
    return Resolve(drive, p < end && IsSep(*p), p, end, into, last, r);
}

int ResolveDos(const char* dosName, Resolved& r, bool emptyIsPath, LastLink last) {
    return ResolveName(dosName, strlen(dosName), r, emptyIsPath, last, false);
}

int ResolveText(const Text& name, Resolved& r, bool emptyIsPath, LastLink last) {
    return ResolveName(reinterpret_cast<const char*>(name.c), name.len, r, emptyIsPath, last, false);
}

int ResolveFolder(const Text& name, Resolved& r) {
    return ResolveName(reinterpret_cast<const char*>(name.c), name.len, r, true, FollowLastLink, true);
}

bool MakeableName(const Resolved& r) {
    const char* name = r.name;
    int dots = 0;
    for (const char* p = name; *p; ++p) {
        if (static_cast<unsigned char>(*p) < 0x20 || strchr("\"*+,:;<=>?[]|", *p)) return false;
        dots += *p == '.';
    }
    return name[0] && name[0] != '.' && dots <= 1;
}

// --- current directories -----------------------------------------------------------
int16_t EnterFolder(const Resolved& r) {
    const int fd = openat(r.dir, ".", FolderFlags);
    if (fd < 0) return -DosErrPathNotFound;
    CloseHeld(g_dirFd[r.drive]);
    strcpy(g_dir[r.drive], r.rel);
    g_dirFd[r.drive] = fd;   // held even at the root, where nothing walks from it
    return 0;
}

int CurrentFolderFd() { return g_dirFd[g_current] > 0 ? g_dirFd[g_current] : RootFd(g_current); }

bool HostEnterFolder(const char* hostFolder) {
    char abs[HostPathMax];
    uint8_t drive;
    const char* rest;
    if (!realpath(hostFolder, abs) || !HostToDrive(abs, drive, rest) || strlen(rest) >= DirMax) return false;
    Resolved r;
    if (ResolveBelowRoot(drive, rest, true, r) != 0 || EnterFolder(r) != 0)
        return false;
    g_current = drive;
    PreferHostPath(PreferStart, abs);
    return true;
}

bool HostEnterCurrentFolder() {
    char cwd[HostPathMax];
    struct stat here, held;
    return getcwd(cwd, sizeof cwd) && HostEnterFolder(cwd) && stat(".", &here) == 0 &&
           fstat(CurrentFolderFd(), &held) == 0 && SameEntry(here, held);
}

void ResolvedHostPath(const Resolved& r, char* out, size_t size) {
    char folder[HostPathMax];
    DrivePath(r.drive, r.rel, folder, sizeof folder);
    if (r.device) Join(out, size, "/dev/null", "");
    else Join(out, size, strcmp(folder, "/") == 0 ? "" : folder, strcmp(r.name, ".") == 0 ? "" : r.name);
}

int ResolveProgram(const char* name, size_t n, Resolved& r) {
    int e;
    if (n > 0 && name[0] == '/') {
        char host[HostPathMax];
        uint8_t drive;
        const char* rest;
        if (!NameTakable(name, n, sizeof host - 1)) return DosErrPathNotFound;
        memcpy(host, name, n);
        host[n] = 0;
        if (!HostToDrive(host, drive, rest)) return DosErrPathNotFound;
        e = ResolveBelowRoot(drive, rest, false, r);
    } else {
        e = ResolveName(name, n, r, false, FollowLastLink, false);
    }
    if (!e && (!r.exists || r.directory || r.device)) e = DosErrFileNotFound;
    if (e) Clear(r);
    return e;
}

// The kernel opens the file in its held folder and follows no link there. A
// script's interpreter reads it through that folder's descriptor, which
// therefore stays open across the exec.
void HostExecResolved(const Resolved& program, char* const argv[]) {
    const int dir = openat(program.dir, ".", O_PATH | O_DIRECTORY);   // kept across the exec
    execveat(dir, program.name, argv, environ, AT_SYMLINK_NOFOLLOW);
}

bool HostResolve(const char* dosName, char* hostPath, size_t size) {
    Resolved r;
    if (ResolveDos(dosName, r) != 0) return false;
    char path[HostPathMax];
    ResolvedHostPath(r, path, sizeof path);
    if (strlen(path) >= size) return false;
    strcpy(hostPath, path);
    return true;
}
