#include "platform/host/attributes.h"
#include "platform/dos.h"
#include "platform/host/drives.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/xattr.h>
#include <unistd.h>

static const char AttribName[] = "user.DOSATTRIB";
enum { KeptInXattr = AttrHidden | AttrSystem | AttrArchive };

bool IsWriteProtected(const struct stat& st) { return (st.st_mode & 0222) == 0; }

// "0x%x" as other DOS layers write it, maybe with a trailing NUL. Anything
// else (binary blobs of file servers, say) counts as no value.
static bool ParseAttrib(char* v, ssize_t n, uint8_t& out) {
    while (n > 0 && v[n - 1] == 0) --n;
    v[n] = 0;
    char* end;
    long long value = strtoll(v, &end, 16);
    if (n < 3 || n > 10 || v[0] != '0' || (v[1] != 'x' && v[1] != 'X') || end != v + n) return false;
    out = static_cast<uint8_t>(value);
    return true;
}

uint8_t DosAttrOf(const char* path, const struct stat& st) {
    bool dir = S_ISDIR(st.st_mode);
    char v[32];
    ssize_t n = lgetxattr(path, AttribName, v, sizeof v - 1);
    uint8_t stored;
    uint8_t attr;
    if (n > 0 && ParseAttrib(v, n, stored)) attr = stored & KeptInXattr;
    else attr = dir ? 0 : AttrArchive;
    if (dir) attr |= AttrDirectory;
    else if (IsWriteProtected(st)) attr |= AttrReadOnly;
    return attr;
}

// Through the descriptor's own /proc link, which leads to that very entry.
static int16_t SetHeldAttr(int fd, uint8_t attr) {
    struct stat st;
    if (fstat(fd, &st) != 0) return DosError(errno);
    if (!S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) return -DosErrAccessDenied;
    const char* path = AtPath(fd, "");
    bool dir = S_ISDIR(st.st_mode);
    if (!dir) {
        mode_t mode = st.st_mode & 07777;
        if (attr & AttrReadOnly) mode &= ~static_cast<mode_t>(0222);
        else if (IsWriteProtected(st)) mode |= S_IWUSR;
        if (mode != (st.st_mode & 07777) && chmod(path, mode) != 0) return DosError(errno);
    }
    uint8_t kept = attr & KeptInXattr;
    char v[8] = {'0', 'x'};
    int n = 2;
    if (kept >= 16) v[n++] = "0123456789abcdef"[kept >> 4];
    v[n++] = "0123456789abcdef"[kept & 15];
    if (setxattr(path, AttribName, v, static_cast<size_t>(n), 0) != 0) {
        // Without extended attributes only the default can be had.
        uint8_t plain = dir ? 0 : AttrArchive;
        if (kept != plain) return DosError(errno);
        removexattr(path, AttribName);
    }
    return 0;
}

// The mode and the attribute of the entry itself, never of what a link names:
// the entry is held by a descriptor that follows nothing, and changed through it.
int16_t SetDosAttr(int dir, const char* name, uint8_t attr) {
    int fd = openat(dir, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return DosError(errno);
    int16_t e = SetHeldAttr(fd, attr);
    close(fd);
    return e;
}

void ResetDosAttr(int fd) { fremovexattr(fd, AttribName); }
