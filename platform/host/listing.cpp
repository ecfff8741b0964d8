// Owns the reading of folders: the reader over getdents64, and the kept
// listing: the names of the held folder looked in last, read
// once and then changed by what inotify reports of it, so that looking in it
// again (for a name in another case, or a directory search) is one read of
// the event queue instead of a reading of the folder. The watch is in place
// before the folder is read, so a change made meanwhile is both in the
// listing and in the queue (applying it twice changes nothing). inotify sees
// every change made through this kernel, the installer's own and its
// children's among them; on a network file system another machine's changes
// to the folder during the run go unseen.
#include "platform/host/listing.h"
#include "platform/host/drives.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stddef.h>
#include <string.h>
#include <sys/inotify.h>
#include <unistd.h>

enum { ListingBytes = 16384 };
enum { Watched = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_ONLYDIR };

static struct {
    int folder;   // the held descriptor it lists; 0 when there is none
    int watch;
    int len;
    alignas(8) char buf[ListingBytes];   // dirent64 records; an empty name is a removed entry
} g_kept;
static int g_notify;   // the inotify descriptor: 0 before the first use, -1 when there is none
static int g_large;    // a held folder found too large to keep: read, and not tried again

void DirStart(DirReader& d, int fd) {
    d.fd = fd;
    d.pos = d.len = 0;
    d.kept = nullptr;
}

const char* DirNext(DirReader& d) {
    for (;;) {
        if (d.pos >= d.len) {
            ssize_t n = d.kept || d.fd < 0 ? -1 : getdents64(d.fd, d.buf, sizeof d.buf);
            if (n <= 0) {
                if (d.fd >= 0) close(d.fd);
                d.fd = -1;
                return nullptr;
            }
            d.pos = 0;
            d.len = static_cast<int>(n);
        }
        const struct dirent64* e = reinterpret_cast<const struct dirent64*>((d.kept ? d.kept : d.buf) + d.pos);
        d.pos += e->d_reclen;
        if (e->d_name[0]) return e->d_name;   // an empty one was removed from a kept listing
    }
}

static void Drop() {
    if (g_kept.folder) inotify_rm_watch(g_notify, g_kept.watch);
    g_kept.folder = 0;
}

// A name reported made or deleted: every record of it is blanked (one seen
// both in the reading and in the queue is not listed twice), and a made one
// added. Anything else drops the listing: a name moved away (an exchange of
// two names reports each as moved away and then back), the folder gone, the
// queue overflowed (those have no name); so does no room for a new name.
static void Apply(const struct inotify_event* e) {
    const bool made = e->mask & (IN_CREATE | IN_MOVED_TO);
    if (!made && !(e->mask & IN_DELETE)) return Drop();
    const int size = static_cast<int>(offsetof(struct dirent64, d_name) + strlen(e->name) + 8) & ~7;
    if (g_kept.len + size > ListingBytes) return Drop();
    for (int at = 0; at < g_kept.len;) {
        struct dirent64* r = reinterpret_cast<struct dirent64*>(g_kept.buf + at);
        if (strcmp(r->d_name, e->name) == 0) r->d_name[0] = 0;
        at += r->d_reclen;
    }
    if (!made) return;
    struct dirent64* added = reinterpret_cast<struct dirent64*>(g_kept.buf + g_kept.len);
    added->d_reclen = static_cast<unsigned short>(size);
    strcpy(added->d_name, e->name);
    g_kept.len += size;
}

// Everything the queue holds, applied to the listing it concerns.
static void Drain() {
    enum { Longest = sizeof(struct inotify_event) + NAME_MAX + 1 };
    alignas(struct inotify_event) char events[4 * Longest];
    ssize_t n;
    do {
        n = read(g_notify, events, sizeof events);
        for (ssize_t at = 0; at < n;) {
            const struct inotify_event* e = reinterpret_cast<const struct inotify_event*>(events + at);
            at += static_cast<ssize_t>(sizeof *e + e->len);
            if (g_kept.folder && (e->wd == g_kept.watch || (e->mask & IN_Q_OVERFLOW))) Apply(e);
        }
    } while (n > static_cast<ssize_t>(sizeof events - Longest));   // a read stops short only at the end
}

// The whole folder read into the listing under a new watch; false (the
// descriptor back at its start) when it is larger or cannot be watched.
static bool Keep(int folder, int fd) {
    Drop();
    if (g_notify == 0) g_notify = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    g_kept.watch = g_notify < 0 ? -1 : inotify_add_watch(g_notify, AtPath(folder, ""), Watched);
    if (g_kept.watch < 0) return false;
    g_kept.folder = folder;
    g_kept.len = 0;
    ssize_t n;
    while ((n = getdents64(fd, g_kept.buf + g_kept.len, ListingBytes - g_kept.len)) > 0) g_kept.len += n;
    if (n == 0 && g_kept.len < ListingBytes) return true;
    Drop();
    g_large = folder;
    lseek(fd, 0, SEEK_SET);
    return false;
}

void DirStartIn(DirReader& d, int folder, bool held) {
    if (g_kept.folder) Drain();
    int fd = -1;
    if (!held || g_kept.folder != folder) {
        fd = openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (held && fd >= 0 && folder != g_large && Keep(folder, fd)) {
            close(fd);
            fd = -1;
        }
    }
    DirStart(d, fd);
    if (fd < 0 && held && g_kept.folder == folder) {
        d.kept = g_kept.buf;
        d.len = g_kept.len;
    }
}

void ListingForget(int folder) {
    if (g_kept.folder == folder || folder < 0) Drop();
    if (g_large == folder) g_large = 0;
}
