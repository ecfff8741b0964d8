// DOS file handles over host file descriptors. The read-only rules are checked
// here from the attributes, since as root the kernel would allow everything.
#include "platform/dos.h"
#include "platform/host/advice.h"
#include "platform/host/attributes.h"
#include "platform/host/drives.h"
#include "platform/host/files.h"
#include "platform/host/localtime.h"
#include "platform/host/terminal.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum { FirstHandle = 5, HandleCount = 15 };   // DOS's 20 minus the five standard ones

struct Slot {
    bool used, created, stamped;
    int fd;
    off_t at;   // the file pointer as this handle moved it: a seek there is no call
    struct timespec stamp;
    char name[DosNameMax + 1];
};
static Slot g_slot[HandleCount];

// What a signal handler may read: the name is complete whenever the handle is set.
static char g_outputName[DosNameMax + 1];
static volatile sig_atomic_t g_outputHandle = -1;

const char* HostOpenOutputName() { return g_outputHandle >= 0 ? g_outputName : nullptr; }

static void Publish(int index) {
    g_outputHandle = -1;
    if (index < 0) return;
    strcpy(g_outputName, g_slot[index].name);
    g_outputHandle = FirstHandle + index;
}

static Slot* SlotOf(int16_t handle) {
    int i = handle - FirstHandle;
    return i >= 0 && i < HandleCount && g_slot[i].used ? &g_slot[i] : nullptr;
}

static int16_t Install(int fd, bool created, const Text& name) {
    for (int i = 0; i < HandleCount; ++i) {
        if (g_slot[i].used) continue;
        Slot& s = g_slot[i];
        s.used = true;
        s.created = created;
        s.stamped = false;
        s.fd = fd;
        s.at = 0;
        TextToZ(name, s.name);
        return static_cast<int16_t>(FirstHandle + i);
    }
    close(fd);
    return -4;   // too many open files
}

// A DOS drive holds only files and folders (and the devices, /dev/null): a
// FIFO would block the open and a character device would never end, so
// anything else is refused. O_NONBLOCK keeps the open from waiting and does
// nothing to a plain file; O_TRUNC leaves other kinds alone; the kind is
// checked on the descriptor, so nothing can be swapped in between. The entry
// is opened in its held folder, and O_NOFOLLOW refuses a link put there
// since (ELOOP: access denied).
static int OpenOnHost(const Resolved& r, int flags) {
    flags |= O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC;
    int fd = r.device ? open("/dev/null", flags & ~(O_CREAT | O_TRUNC)) : openat(r.dir, r.name, flags, 0666);
    struct stat st;
    // What O_EXCL made is a new plain file; anything else is checked.
    if (fd >= 0 && !r.device && !(flags & O_EXCL) && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
        close(fd);
        errno = EACCES;
        return -1;
    }
    return fd;
}

static int16_t OpenWith(const Text& name, int flags) {
    bool writing = (flags & O_ACCMODE) != O_RDONLY;
    Resolved r;
    // Reading goes through a link inside the drive; writing never goes through one.
    int err = ResolveText(name, r, false, writing ? KeepLastLink : FollowLastLink);
    if (err) return static_cast<int16_t>(-err);
    if (!r.exists) return -DosErrFileNotFound;
    if (r.directory || r.link) return -DosErrAccessDenied;
    if (writing && !r.device && IsWriteProtected(r.st)) return -DosErrAccessDenied;
    int fd = OpenOnHost(r, flags);
    // A running executable (the release file itself) cannot be opened for
    // writing on Linux; DOS has no such rule, and nothing writes to it.
    if (fd < 0 && errno == ETXTBSY) fd = OpenOnHost(r, O_RDONLY);
    if (fd < 0) return DosError(errno);
    return Install(fd, false, name);
}

int16_t DosOpen(const Text& name) { return OpenWith(name, O_RDWR); }
int16_t DosOpenRead(const Text& name) { return OpenWith(name, O_RDONLY); }

int16_t DosCreate(const Text& name) {
    Resolved r;
    int err = ResolveText(name, r, false, KeepLastLink);
    if (err) return static_cast<int16_t>(-err);
    // A link, even one that names nothing, is never written through.
    if (r.directory || r.link) return -DosErrAccessDenied;
    if (!r.exists && !MakeableName(r)) return -DosErrPathNotFound;
    // DOS truncates only a file whose attributes the new one (archive) covers.
    if (r.exists && !r.device && (DosAttrOf(AtPath(r.dir, r.name), r.st) & (AttrReadOnly | AttrHidden | AttrSystem)))
        return -DosErrAccessDenied;
    // A name that was not there is made only if it still is not.
    int fd = OpenOnHost(r, O_RDWR | O_CREAT | (r.exists ? O_TRUNC : O_EXCL));
    if (fd < 0) return DosError(errno);
    if (r.exists && !r.device) ResetDosAttr(fd);   // a new file has no attribute to drop
    int16_t handle = Install(fd, !r.device, name);
    // Truncated or new, the file is incomplete from here until it is closed.
    if (handle >= 0 && !r.device) Publish(handle - FirstHandle);
    return handle;
}

void DosClose(int16_t handle) {
    Slot* s = SlotOf(handle);
    if (!s) return;
    // DOS writes the time 5701h set into the entry at the close, whatever
    // was written in between.
    if (s->stamped) {
        struct timespec times[2] = {{0, UTIME_OMIT}, s->stamp};
        futimens(s->fd, times);
    }
    close(s->fd);
    s->used = false;
    if (g_outputHandle == handle) {
        int other = -1;
        for (int i = 0; i < HandleCount; ++i)
            if (g_slot[i].used && g_slot[i].created) other = i;
        Publish(other);
    }
}

void DosSeek(int16_t handle, int32_t position) {
    Slot* s = SlotOf(handle);
    // DOS takes the position as an unsigned 32-bit value.
    const off_t to = static_cast<off_t>(static_cast<uint32_t>(position));
    if (s && s->at != to) s->at = lseek(s->fd, to, SEEK_SET);
}

// Sixteen chunks a transfer: past that the host's copy hardly gets cheaper.
uint8_t BlockBuffer[16 * 16384];
const int32_t BlockSize = sizeof BlockBuffer;

static int32_t Transfer(int16_t handle, int32_t count, void* buffer, bool writing) {
    Slot* s = SlotOf(handle);
    if (!s) return 0;
    if (writing && count == 0) {
        // A write of nothing cuts the file at the file pointer.
        off_t at = lseek(s->fd, 0, SEEK_CUR);
        if (at >= 0) (void)!ftruncate(s->fd, at);
        return 0;
    }
    int32_t done = 0;
    while (done < count) {
        char* p = static_cast<char*>(buffer) + done;
        ssize_t n = writing ? write(s->fd, p, count - done) : read(s->fd, p, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<int32_t>(n);
    }
    if (s->at >= 0) s->at += done;
    return done;
}

uint16_t DosRead(int16_t handle, uint16_t count, void* buffer) {
    return static_cast<uint16_t>(Transfer(handle, count, buffer, false));
}

uint16_t DosWrite(int16_t handle, uint16_t count, const void* buffer) {
    return static_cast<uint16_t>(Transfer(handle, count, const_cast<void*>(buffer), true));
}

int32_t DosReadBlock(int16_t handle, int32_t count) { return Transfer(handle, count, BlockBuffer, false); }
int32_t DosWriteBlock(int16_t handle, int32_t count) { return Transfer(handle, count, BlockBuffer, true); }

int16_t DosSetFileTime(int16_t handle, uint16_t time, uint16_t date) {
    Slot* s = SlotOf(handle);
    if (!s) return -DosErrInvalidHandle;
    s->stamp.tv_sec = HostDosTime(time, date);   // local time, summer or not as that date has it
    s->stamp.tv_nsec = 0;
    s->stamped = true;
    AdviceFileDated();
    return 0;
}

void HostCloseFiles() {
    for (int i = 0; i < HandleCount; ++i)
        if (g_slot[i].used) DosClose(static_cast<int16_t>(FirstHandle + i));
    Publish(-1);
}
