// Drive letters over host folders and the walk from a DOS name to a host path.
// Each component is looked up case-insensitively (the exact spelling first),
// so long host names stay reachable; a missing last component keeps the
// spelling it was given.
#include "platform/host/drives.h"
#include "platform/dos.h"
#include "platform/host/host.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { RootMax = 1024, DirMax = 1024 };

// Roots are stored without a trailing slash, so the host root "/" is "".
static char g_root[DriveCount][RootMax];
static bool g_mapped[DriveCount];
static char g_dir[DriveCount][DirMax];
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
}

void DrivesReset() {
    for (uint8_t d = 0; d < DriveCount; ++d) {
        g_mapped[d] = false;
        g_root[d][0] = g_dir[d][0] = 0;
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
    static const char head[] = "VANTRELL_DRIVES: \"";
    if (write(2, head, sizeof head - 1) < 0 || write(2, entry, n) < 0) return;
    if (write(2, why, strlen(why)) < 0) return;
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

void SetDriveDir(uint8_t drive, const char* rel) {
    if (drive >= DriveCount || strlen(rel) >= DirMax) return;
    strcpy(g_dir[drive], rel);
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

bool HostEnterFolder(const char* hostFolder) {
    char abs[HostPathMax];
    struct stat st;
    if (!realpath(hostFolder, abs) || lstat(abs, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    uint8_t drive;
    const char* rest;
    if (!HostToDrive(abs, drive, rest) || strlen(rest) >= DirMax) return false;
    g_current = drive;
    SetDriveDir(drive, rest);
    PreferHostPath(PreferStart, abs);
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

// --- folders --------------------------------------------------------------------
bool DirOpen(DirReader& d, const char* path) {
    d.fd = open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    d.pos = d.len = 0;
    return d.fd >= 0;
}

const char* DirNext(DirReader& d) {
    if (d.pos >= d.len) {
        ssize_t n = getdents64(d.fd, d.buf, sizeof d.buf);
        if (n <= 0) {
            close(d.fd);
            return nullptr;
        }
        d.pos = 0;
        d.len = static_cast<int>(n);
    }
    const struct dirent64* e = reinterpret_cast<const struct dirent64*>(d.buf + d.pos);
    d.pos += e->d_reclen;
    return e->d_name;
}

// --- names ----------------------------------------------------------------------
void PreferHostPath(int which, const char* hostPath) {
    g_prefer[which][0] = 0;
    if (hostPath && strlen(hostPath) < HostPathMax) strcpy(g_prefer[which], hostPath);
}

// The preferred spelling of name (n bytes, any case) in the folder dir, or nullptr.
static const char* Preferred(const char* dir, size_t dirLen, const char* name, size_t n) {
    for (const char* p : g_prefer) {
        if (strncmp(p, dir, dirLen) != 0 || p[dirLen] != '/') continue;
        const char* c = p + dirLen + 1;
        size_t i = 0;
        while (i < n && UpperAscii(c[i]) == UpperAscii(name[i])) ++i;
        if (i == n && (c[n] == '/' || c[n] == 0)) return c;
    }
    return nullptr;
}

// Finds `name` in the folder path[0..len) (the preferred spelling first, then
// the exact one, else the first of the case-insensitive matches in byte order)
// and appends it to path. st is the entry itself, not what a link names.
static bool Lookup(char* path, size_t& len, const char* name, size_t n, bool& found, struct stat& st) {
    if (len + 1 + n >= HostPathMax) return false;
    path[len] = '/';
    char* slot = path + len + 1;
    const char* preferred = Preferred(path, len, name, n);
    memcpy(slot, preferred ? preferred : name, n);
    slot[n] = 0;
    found = lstat(path, &st) == 0;
    if (!found) {
        path[len] = 0;
        static DirReader dir;
        bool opened = DirOpen(dir, len ? path : "/");
        path[len] = '/';
        if (!opened) return false;
        char best[NAME_MAX + 1] = "";
        while (const char* e = DirNext(dir)) {
            if (SameNameIgnoringCase(e, slot) && (!best[0] || strcmp(e, best) < 0)) strcpy(best, e);
        }
        if (best[0]) {
            strcpy(slot, best);
            found = lstat(path, &st) == 0;
        }
    }
    len += 1 + n;
    return true;
}

// --- the walk -------------------------------------------------------------------
static void UpToFolder(char* path, size_t& len, size_t rootLen) {
    while (len > rootLen && path[len] != '/') --len;
    path[len] = 0;
}

enum { LinkMissing = 1, LinkOutside = 2 };

// The link at the end of path, resolved by the kernel: the place it leads to
// replaces it, and must lie in the drive's folder (root, rootLen bytes).
static int Follow(char* path, size_t& len, const char* root, size_t rootLen) {
    int fd = open(path, O_PATH | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? LinkMissing : LinkOutside;
    char proc[32] = "/proc/self/fd/", digits[12];
    size_t k = 14;
    int i = 0;
    for (unsigned v = static_cast<unsigned>(fd); i == 0 || v; v /= 10) digits[i++] = static_cast<char>('0' + v % 10);
    while (i) proc[k++] = digits[--i];
    proc[k] = 0;
    ssize_t n = readlink(proc, path, HostPathMax - 1);
    close(fd);
    if (n <= 0) return LinkOutside;
    len = n == 1 ? 0 : static_cast<size_t>(n);   // the host root is ""
    path[len] = 0;
    return len < rootLen || memcmp(path, root, rootLen) != 0 || (path[rootLen] && path[rootLen] != '/') ? LinkOutside : 0;
}

// Walks the DOS name [p, end) from r.path[0..len), the drive's folder being its
// first rootLen bytes. A link on the way is replaced by the place it leads to,
// so the path never holds one.
static int Walk(Resolved& r, size_t len, const char* p, const char* end, LastLink last) {
    const char* root = g_root[r.drive];
    size_t rootLen = strlen(root);
    bool trailing = false, named = false, missing = false;
    char name[DosNameMax + 1];
    while (p < end) {
        while (p < end && IsSep(*p)) ++p;
        if (p >= end) break;
        const char* start = p;
        while (p < end && !IsSep(*p)) ++p;
        size_t n = static_cast<size_t>(p - start);
        const char* q = p;
        while (q < end && IsSep(*q)) ++q;
        bool final = q >= end;
        trailing = final && q != p;
        named = false;
        if (n == 1 && start[0] == '.') continue;
        if (n == 2 && start[0] == '.' && start[1] == '.') {
            UpToFolder(r.path, len, rootLen);
            continue;
        }
        memcpy(name, start, n);
        name[n] = 0;
        // "VT." is VT with an empty extension, as DOS reads it.
        if (strchr(name, '.') == name + n - 1) name[--n] = 0;
        bool found;
        struct stat st;
        if (!Lookup(r.path, len, name, n, found, st)) return DosErrPathNotFound;
        if (!found && !final) return DosErrPathNotFound;
        named = true;
        missing = !found;
        if (!found || !S_ISLNK(st.st_mode)) continue;
        // A link is the entry itself for a writer; "LINK\" still means its folder.
        if (final && !trailing && last == KeepLastLink) {
            r.link = true;
            continue;
        }
        int e = Follow(r.path, len, root, rootLen);
        if (e && !final) return DosErrPathNotFound;
        if (e == LinkOutside) return DosErrAccessDenied;
        missing = e == LinkMissing;
    }
    r.path[len] = 0;
    const char* host = len ? r.path : "/";
    struct stat st;
    if (r.link) {
        r.exists = true;
    } else if (!missing && lstat(host, &st) == 0) {
        r.exists = true;
        r.directory = S_ISDIR(st.st_mode);
    }
    if (!len) strcpy(r.path, "/");
    if (trailing && !r.directory) return DosErrPathNotFound;
    // A device needs its folder to exist, as in "IF EXIST DIR\NUL".
    if (named && !trailing && IsDeviceName(name)) {
        r.device = r.exists = true;
        r.directory = r.link = false;
        strcpy(r.path, "/dev/null");
    }
    return 0;
}

static void Clear(Resolved& r) {
    r.exists = r.device = r.directory = r.link = false;
}

int ResolveIn(uint8_t drive, const char* folder, const char* name, Resolved& r) {
    Clear(r);
    size_t len = strlen(folder);
    if (!DriveMapped(drive) || len >= HostPathMax) return DosErrPathNotFound;
    memcpy(r.path, folder, len + 1);
    r.drive = drive;
    return Walk(r, len == 1 ? 0 : len, name, name + strlen(name), FollowLastLink);   // the host root is ""
}

int ResolveDos(const char* dosName, Resolved& r, bool emptyIsPath, LastLink last) {
    Clear(r);
    r.path[0] = 0;
    const char* p = dosName;
    uint8_t drive = g_current;
    if (p[0] && p[1] == ':') {
        int d = DriveOfLetter(p[0]);
        if (d < 0) return DosErrPathNotFound;
        drive = static_cast<uint8_t>(d);
        p += 2;
    } else if (p[0] == 0) {
        return emptyIsPath ? DosErrPathNotFound : DosErrFileNotFound;
    }
    if (!DriveMapped(drive)) return DosErrPathNotFound;
    r.drive = drive;

    size_t rootLen = strlen(g_root[drive]);
    memcpy(r.path, g_root[drive], rootLen + 1);
    size_t len = rootLen;
    // The current directory was reached through this walk (or is the real
    // folder the program started in), so it holds no link.
    if (!IsSep(*p) && g_dir[drive][0]) {
        size_t m = strlen(g_dir[drive]);
        r.path[len] = '/';
        memcpy(r.path + len + 1, g_dir[drive], m + 1);
        len += 1 + m;
    }
    return Walk(r, len, p, dosName + strnlen(dosName, DosNameMax), last);
}

bool MakeableName(const Resolved& r) {
    const char* name = r.path;
    for (const char* p = r.path; *p; ++p)
        if (*p == '/') name = p + 1;
    int dots = 0;
    for (const char* p = name; *p; ++p) {
        if (static_cast<unsigned char>(*p) < 0x20 || strchr("\"*+,:;<=>?[]|", *p)) return false;
        dots += *p == '.';
    }
    return name[0] && name[0] != '.' && dots <= 1;
}

int ResolveText(const Text& name, Resolved& r, bool emptyIsPath, LastLink last) {
    char z[256];
    TextToZ(name, z);
    return ResolveDos(z, r, emptyIsPath, last);
}

bool HostResolve(const char* dosName, char* hostPath, size_t size) {
    static Resolved r;
    if (ResolveDos(dosName, r) != 0 || strlen(r.path) >= size) return false;
    strcpy(hostPath, r.path);
    return true;
}
