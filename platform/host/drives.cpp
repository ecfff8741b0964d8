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

char UpperAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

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
    case ENAMETOOLONG:
    case ELOOP: return -DosErrPathNotFound;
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
            struct stat st;
            if (stat(folder, &st) != 0 || !S_ISDIR(st.st_mode))
                WarnDrive(list, n, "\" names no folder (yet)\n");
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
    if (!realpath(hostFolder, abs) || stat(abs, &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    uint8_t drive;
    const char* rest;
    if (!HostToDrive(abs, drive, rest) || strlen(rest) >= DirMax) return false;
    g_current = drive;
    SetDriveDir(drive, rest);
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
    d.fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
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
// Finds `name` in the folder `dir` (the exact spelling first, else the first of
// the case-insensitive matches in byte order) and appends it to path.
static bool Lookup(char* path, size_t& len, const char* name, size_t n, bool& found) {
    if (len + 1 + n >= HostPathMax) return false;
    path[len] = '/';
    memcpy(path + len + 1, name, n);
    path[len + 1 + n] = 0;
    struct stat st;
    found = stat(path, &st) == 0;
    if (!found) {
        path[len] = 0;
        static DirReader dir;
        bool opened = DirOpen(dir, len ? path : "/");
        path[len] = '/';
        if (!opened) return false;
        char best[NAME_MAX + 1] = "";
        while (const char* e = DirNext(dir)) {
            if (SameNameIgnoringCase(e, path + len + 1) && (!best[0] || strcmp(e, best) < 0))
                strcpy(best, e);
        }
        if (best[0]) {
            strcpy(path + len + 1, best);
            found = true;
        }
    }
    len += 1 + n;
    return true;
}

int ResolveDos(const char* dosName, Resolved& r, bool emptyIsPath) {
    r.exists = r.device = r.directory = false;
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

    const char* end = dosName + strnlen(dosName, DosNameMax);
    size_t rootLen = strlen(g_root[drive]);
    memcpy(r.path, g_root[drive], rootLen + 1);
    size_t len = rootLen;
    if (!IsSep(*p) && g_dir[drive][0]) {
        size_t m = strlen(g_dir[drive]);
        r.path[len] = '/';
        memcpy(r.path + len + 1, g_dir[drive], m + 1);
        len += 1 + m;
    }

    bool trailing = false, named = false;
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
            while (len > rootLen && r.path[len] != '/') --len;
            r.path[len] = 0;
            continue;
        }
        memcpy(name, start, n);
        name[n] = 0;
        // "VT." is VT with an empty extension, as DOS reads it.
        if (strchr(name, '.') == name + n - 1) name[--n] = 0;
        bool found;
        if (!Lookup(r.path, len, name, n, found)) return DosErrPathNotFound;
        if (!found && !final) return DosErrPathNotFound;
        named = true;
    }
    r.path[len] = 0;
    struct stat st;
    const char* host = len ? r.path : "/";
    r.exists = stat(host, &st) == 0;
    r.directory = r.exists && S_ISDIR(st.st_mode);
    if (!len) strcpy(r.path, "/");
    if (trailing && !r.directory) return DosErrPathNotFound;
    // A device needs its folder to exist, as in "IF EXIST DIR\NUL".
    if (named && !trailing && IsDeviceName(name)) {
        r.device = r.exists = true;
        r.directory = false;
        strcpy(r.path, "/dev/null");
    }
    return 0;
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

int ResolveText(const Text& name, Resolved& r, bool emptyIsPath) {
    char z[256];
    TextToZ(name, z);
    return ResolveDos(z, r, emptyIsPath);
}

bool HostResolve(const char* dosName, char* hostPath, size_t size) {
    static Resolved r;
    if (ResolveDos(dosName, r) != 0 || strlen(r.path) >= size) return false;
    strcpy(hostPath, r.path);
    return true;
}
