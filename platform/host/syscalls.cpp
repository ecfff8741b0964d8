// The installer image's own versions of the C library's plain system calls
// and string functions. Every function the image imports from the C library
// costs it about 66 bytes (symbol, name, relocation, GOT slot), and the image
// must end before byte 46,000, where the release directory starts; these are
// a few bytes each. Only the image links this file: the tests, the tools and
// the sanitizer builds use the C library's, so both are exercised by the
// same tests. Each keeps the C library's contract: -1 and errno on failure.
#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdarg.h>
#include <stdlib.h>
#include <string.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

namespace {

// The kernel's calling convention differs from a function's only in the
// fourth argument's register and the call number in rax. The number comes
// last, so that a wrapper's own arguments are already where the kernel
// takes them.
__attribute__((noinline, naked)) long Kernel(long, long, long, long, long, long) {
    __asm__(
        "mov %r9, %rax\n\t"
        "mov %rcx, %r10\n\t"
        "syscall\n\t"
        "ret");
}

int g_errno;

// The kernel's answer in the C library's form: -1 and errno on failure.
__attribute__((noinline)) long Checked(long a, long b, long c, long d, long e, long n) {
    long r = Kernel(a, b, c, d, e, n);
    if (static_cast<unsigned long>(r) > -4096UL) {
        g_errno = static_cast<int>(-r);
        return -1;
    }
    return r;
}

long Call(long n, long a = 0, long b = 0, long c = 0, long d = 0, long e = 0) {
    return Checked(a, b, c, d, e, n);
}

long P(const void* p) { return reinterpret_cast<long>(p); }


}  // namespace

extern "C" {

// No threads: one errno, and no thread-local storage to reach it. The
// functions still imported set the C library's own, which nothing reads.
int* __errno_location() noexcept { return &g_errno; }

ssize_t read(int fd, void* buf, size_t n) { return Call(SYS_read, fd, P(buf), n); }
ssize_t write(int fd, const void* buf, size_t n) { return Call(SYS_write, fd, P(buf), n); }
int close(int fd) { return static_cast<int>(Call(SYS_close, fd)); }
off_t lseek(int fd, off_t at, int whence) noexcept { return Call(SYS_lseek, fd, at, whence); }
int ftruncate(int fd, off_t length) noexcept { return static_cast<int>(Call(SYS_ftruncate, fd, length)); }
int dup2(int fd, int to) noexcept { return static_cast<int>(Call(SYS_dup2, fd, to)); }
int poll(struct pollfd* fds, nfds_t n, int ms) { return static_cast<int>(Call(SYS_poll, P(fds), static_cast<long>(n), ms)); }

int fstat(int fd, struct stat* st) noexcept { return static_cast<int>(Call(SYS_fstat, fd, P(st))); }
int stat(const char* path, struct stat* st) noexcept {
    return static_cast<int>(Call(SYS_newfstatat, AT_FDCWD, P(path), P(st), 0));
}
int lstat(const char* path, struct stat* st) noexcept {
    return static_cast<int>(Call(SYS_newfstatat, AT_FDCWD, P(path), P(st), AT_SYMLINK_NOFOLLOW));
}
int futimens(int fd, const struct timespec times[2]) noexcept {
    return static_cast<int>(Call(SYS_utimensat, fd, 0, P(times), 0));
}

int chdir(const char* path) noexcept { return static_cast<int>(Call(SYS_chdir, P(path))); }
int fchdir(int fd) noexcept { return static_cast<int>(Call(SYS_fchdir, fd)); }
int fstatat(int dir, const char* path, struct stat* st, int flags) noexcept {
    return static_cast<int>(Call(SYS_newfstatat, dir, P(path), P(st), flags));
}
int mkdirat(int dir, const char* path, mode_t mode) noexcept {
    return static_cast<int>(Call(SYS_mkdirat, dir, P(path), mode));
}
int unlinkat(int dir, const char* path, int flags) noexcept {
    return static_cast<int>(Call(SYS_unlinkat, dir, P(path), flags));
}
int linkat(int fromDir, const char* from, int toDir, const char* to, int flags) noexcept {
    return static_cast<int>(Call(SYS_linkat, fromDir, P(from), toDir, P(to), flags));
}
ssize_t readlinkat(int dir, const char* path, char* buf, size_t n) noexcept {
    return Call(SYS_readlinkat, dir, P(path), P(buf), static_cast<long>(n));
}
int chmod(const char* path, mode_t mode) noexcept { return static_cast<int>(Call(SYS_chmod, P(path), mode)); }
int execveat(int dir, const char* path, char* const argv[], char* const envp[], int flags) noexcept {
    return static_cast<int>(Call(SYS_execveat, dir, P(path), P(argv), P(envp), flags));
}
char* getcwd(char* buf, size_t size) noexcept {
    return Call(SYS_getcwd, P(buf), static_cast<long>(size)) < 0 ? nullptr : buf;
}
int mkdir(const char* path, mode_t mode) noexcept { return static_cast<int>(Call(SYS_mkdir, P(path), mode)); }
int unlink(const char* path) noexcept { return static_cast<int>(Call(SYS_unlink, P(path))); }
int link(const char* from, const char* to) noexcept { return static_cast<int>(Call(SYS_link, P(from), P(to))); }
ssize_t readlink(const char* path, char* buf, size_t n) noexcept {
    return Call(SYS_readlink, P(path), P(buf), static_cast<long>(n));
}
int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) noexcept {
    return static_cast<int>(Call(SYS_renameat2, fromDir, P(from), toDir, P(to), flags));
}
ssize_t getdents64(int fd, void* buf, size_t n) noexcept {
    return Call(SYS_getdents64, fd, P(buf), static_cast<long>(n));
}

ssize_t lgetxattr(const char* path, const char* name, void* value, size_t n) noexcept {
    return Call(SYS_lgetxattr, P(path), P(name), P(value), static_cast<long>(n));
}
int lsetxattr(const char* path, const char* name, const void* value, size_t n, int flags) noexcept {
    return static_cast<int>(Call(SYS_lsetxattr, P(path), P(name), P(value), static_cast<long>(n), flags));
}
int lremovexattr(const char* path, const char* name) noexcept {
    return static_cast<int>(Call(SYS_lremovexattr, P(path), P(name)));
}
int setxattr(const char* path, const char* name, const void* value, size_t n, int flags) noexcept {
    return static_cast<int>(Call(SYS_setxattr, P(path), P(name), P(value), static_cast<long>(n), flags));
}
int removexattr(const char* path, const char* name) noexcept {
    return static_cast<int>(Call(SYS_removexattr, P(path), P(name)));
}
int fremovexattr(int fd, const char* name) noexcept { return static_cast<int>(Call(SYS_fremovexattr, fd, P(name))); }

// A terminal is what answers the kernel's own "get modes" request.
int isatty(int fd) noexcept {
    unsigned char modes[64];   // the kernel's termios is smaller than the C library's
    return Call(SYS_ioctl, fd, TCGETS, P(modes)) == 0;
}

pid_t waitpid(pid_t pid, int* status, int options) {
    return static_cast<pid_t>(Call(SYS_wait4, pid, P(status), options, 0));
}
int clock_gettime(clockid_t clock, struct timespec* t) noexcept {
    return static_cast<int>(Call(SYS_clock_gettime, clock, P(t)));
}
// The kernel's termios is the start of the C library's (flags, line, 19 control
// characters); the image sets modes only at once (TCSANOW) and never reads speeds.
int tcgetattr(int fd, struct termios* t) noexcept { return static_cast<int>(Call(SYS_ioctl, fd, TCGETS, P(t))); }
int tcsetattr(int fd, int, const struct termios* t) noexcept {
    return static_cast<int>(Call(SYS_ioctl, fd, TCSETS, P(t)));
}
// The child only execs or exits, so the C library's bookkeeping around fork is not needed.
pid_t fork() noexcept { return static_cast<pid_t>(Call(SYS_fork)); }
int raise(int sig) noexcept { return static_cast<int>(Call(SYS_kill, Call(SYS_getpid), sig)); }
int statfs(const char* path, struct statfs* fs) noexcept { return static_cast<int>(Call(SYS_statfs, P(path), P(fs))); }
int inotify_init1(int flags) noexcept { return static_cast<int>(Call(SYS_inotify_init1, flags)); }
int inotify_add_watch(int fd, const char* path, uint32_t mask) noexcept {
    return static_cast<int>(Call(SYS_inotify_add_watch, fd, P(path), mask));
}
int inotify_rm_watch(int fd, int wd) noexcept { return static_cast<int>(Call(SYS_inotify_rm_watch, fd, wd)); }
// Nothing in the image registers exit handlers or writes through stdio.
void exit(int code) { _exit(code); }
void _exit(int code) {
    for (;;) Kernel(code, 0, 0, 0, 0, SYS_exit_group);
}

// The string functions: written out so the compiler cannot turn the loops
// back into calls of the functions themselves.
#pragma GCC optimize("no-tree-loop-distribute-patterns")

size_t strlen(const char* s) noexcept {
    const char* p = s;
    while (*p) ++p;
    return static_cast<size_t>(p - s);
}
size_t strnlen(const char* s, size_t n) noexcept {
    size_t i = 0;
    while (i < n && s[i]) ++i;
    return i;
}
int strncmp(const char* a, const char* b, size_t n) noexcept {
    for (; n; --n, ++a, ++b) {
        unsigned char x = static_cast<unsigned char>(*a), y = static_cast<unsigned char>(*b);
        if (x != y || !x) return x - y;
    }
    return 0;
}
int strcmp(const char* a, const char* b) noexcept { return strncmp(a, b, static_cast<size_t>(-1)); }
int memcmp(const void* a, const void* b, size_t n) noexcept {
    const unsigned char* x = static_cast<const unsigned char*>(a);
    const unsigned char* y = static_cast<const unsigned char*>(b);
    for (; n; --n, ++x, ++y)
        if (*x != *y) return *x - *y;
    return 0;
}
char* getenv(const char* name) noexcept {
    const size_t n = strlen(name);
    for (char** e = environ; e && *e; ++e)
        if (strncmp(*e, name, n) == 0 && (*e)[n] == '=') return *e + n + 1;
    return nullptr;
}
int sigemptyset(sigset_t* set) noexcept {
    for (size_t i = 0; i < sizeof *set / sizeof set->__val[0]; ++i) set->__val[i] = 0;
    return 0;
}
char* strcpy(char* to, const char* from) noexcept {
    char* p = to;
    while ((*p++ = *from++)) {}
    return to;
}

}  // extern "C"

// The variadic ones, defined with their last argument named: a variadic call
// passes it in the same register, and reading it when the caller left it out
// (no O_CREAT) reads a register, which is harmless. A va_list costs each of
// them about a hundred bytes.
extern "C" {
int OpenAtCall(int dir, const char* path, int flags, int mode) __asm__("openat");
int OpenCall(const char* path, int flags, int mode) __asm__("open");
int IoctlCall(int fd, unsigned long request, void* arg) __asm__("ioctl");
int OpenAtCall(int dir, const char* path, int flags, int mode) {
    return static_cast<int>(Call(SYS_openat, dir, P(path), flags, mode));
}
int OpenCall(const char* path, int flags, int mode) { return OpenAtCall(AT_FDCWD, path, flags, mode); }
// C++ declares strchr twice over (const and not); the C function is one.
char* StrChr(const char* s, int c) __asm__("strchr");
char* StrChr(const char* s, int c) {
    for (;; ++s) {
        if (*s == static_cast<char>(c)) return const_cast<char*>(s);
        if (!*s) return nullptr;
    }
}
int IoctlCall(int fd, unsigned long request, void* arg) {
    return static_cast<int>(Call(SYS_ioctl, fd, static_cast<long>(request), P(arg)));
}
}
