// Drives, directories, free space and files by name.
#include "platform/dos.h"
#include "platform/host/attributes.h"
#include "platform/host/disk.h"
#include "platform/host/drives.h"
#include "platform/host/host.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

// --- free space -------------------------------------------------------------------
static long long g_freeOverride = -1;

void HostSetFreeSpace(long long bytes) { g_freeOverride = bytes; }

void FreeSpaceFromEnv() {
    const char* v = getenv("VANTRELL_FREE");
    if (!v || !*v) return;
    char* end;
    long long n = strtoll(v, &end, 10);
    if (*end == 0 && n >= 0) {
        g_freeOverride = n;
        return;
    }
    static const char note[] = "VANTRELL_FREE is not a byte count; the disk's own free space counts\n";
    if (write(2, note, sizeof note - 1) < 0) return;
}

// DOS reports clusters in 16 bits: 512-byte sectors, 64 to a cluster, at most
// 65,535 clusters, so the figure never passes 2,147,450,880.
int32_t DosFreeSpace() {
    long long bytes = g_freeOverride;
    if (bytes < 0) {
        // The held current directory, whatever its name leads to now.
        int fd = CurrentFolderFd();
        struct statfs fs;
        if (fd < 0 || statfs(AtPath(fd, ""), &fs) != 0) return 0;
        bytes = static_cast<long long>(fs.f_bavail) * static_cast<long long>(fs.f_frsize ? fs.f_frsize : fs.f_bsize);
    }
    long long clusters = bytes / 32768;
    if (clusters > 65535) clusters = 65535;
    return static_cast<int32_t>(clusters * 32768);
}

// --- drives and directories ------------------------------------------------------
void DosSetDrive(uint8_t drive) { SelectDrive(drive); }
uint8_t DosGetDrive() { return CurrentDrive(); }

void DosCurrentDir(Text& out) {
    uint8_t d = CurrentDrive();
    out.len = 0;
    TextAddChar(out, static_cast<uint8_t>('A' + d));
    TextAddZ(out, ":\\");
    for (const char* p = DriveDir(d); *p; ++p)
        TextAddChar(out, static_cast<uint8_t>(*p == '/' ? '\\' : UpperAscii(*p)));
}

static bool EndsInSeparator(const Text& t) {
    return t.len > 0 && (t.c[t.len - 1] == '\\' || t.c[t.len - 1] == '/');
}

int16_t DosMkDir(const Text& path) {
    // One level only; "C:\NEW\" is refused as DOS refuses it.
    if (EndsInSeparator(path)) return -DosErrPathNotFound;
    Resolved r;
    int err = ResolveText(path, r, true, KeepLastLink);
    if (err) return static_cast<int16_t>(-err);
    if (r.exists || r.device) return -DosErrAccessDenied;
    if (!MakeableName(r)) return -DosErrPathNotFound;
    if (mkdirat(r.dir, r.name, 0777) != 0) return errno == ENOENT ? -DosErrPathNotFound : DosError(errno);
    return 0;
}

// The named drive's directory changes, not the current drive; the folder is
// held from here on, so a name swapped for a link later cannot move it.
int16_t DosChDir(const Text& path) {
    Resolved r;
    if (ResolveFolder(path, r) != 0) return -DosErrPathNotFound;
    return EnterFolder(r);
}

// --- files by name -----------------------------------------------------------------
// An existing plain file that may be changed: 0 or the DOS error. A link is
// an entry of its own, whatever it names.
static int16_t Changeable(const Resolved& r) {
    if (!r.exists) return -DosErrFileNotFound;
    if (r.device || r.directory) return -DosErrAccessDenied;
    return !r.link && IsWriteProtected(r.st) ? -DosErrAccessDenied : 0;
}

// Deleting a link removes the link, never what it names.
int16_t DosDelete(const Text& name) {
    Resolved r;
    int err = ResolveText(name, r, false, KeepLastLink);
    if (err) return static_cast<int16_t>(-err);
    if (int16_t e = Changeable(r)) return e;
    return unlinkat(r.dir, r.name, 0) == 0 ? 0 : DosError(errno);
}

int16_t DosRename(const Text& from, const Text& to) {
    Resolved a, b;
    int err = ResolveText(from, a, false, KeepLastLink);
    if (!err) err = ResolveText(to, b, false, KeepLastLink);
    if (err) return static_cast<int16_t>(-err);
    if (!a.exists) return -DosErrFileNotFound;
    // Read-only does not stop a rename in DOS; the attribute goes with the file.
    // A link is not renamed: DOS has none, and the name would lead elsewhere.
    if (a.device || b.device || a.link) return -DosErrAccessDenied;
    // The target lookup ignores case, so a case-only rename finds the source
    // itself and is refused like any existing target.
    if (b.exists) return -DosErrAccessDenied;
    if (!MakeableName(b)) return -DosErrPathNotFound;
    if (renameat2(a.dir, a.name, b.dir, b.name, RENAME_NOREPLACE) == 0) return 0;
    if (errno != EINVAL && errno != ENOSYS) return DosError(errno);
    // A filesystem without the no-replace flag: link and unlink never clobber either.
    if (linkat(a.dir, a.name, b.dir, b.name, 0) != 0) return DosError(errno);
    unlinkat(a.dir, a.name, 0);
    return 0;
}

int16_t DosSetAttr(const Text& name, uint8_t attr) {
    Resolved r;
    int err = ResolveText(name, r, false, KeepLastLink);
    if (err) return static_cast<int16_t>(-err);
    if (!r.exists) return -DosErrFileNotFound;
    if (r.device || r.link) return -DosErrAccessDenied;
    return SetDosAttr(r.dir, r.name, attr);
}
