/*
 * Opens and reads regular files, and writes output through a temporary file that is renamed onto
 * its target. An AtomicFile goes through Open, Write as often as needed, then Commit; Discard,
 * which Open and the destructor also call, drops what was not committed. The temporary name is
 * kept in the object and in a global slot table, which the signal handler reads to clean up. The
 * file and its slot therefore change together, with the ending signals blocked. Failures come back
 * as false with a message.
 */
#include "tools/toolfile.h"
#include "platform/host/say.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Reads errno, so it must be called before any other call can change it; ReadWholeFile, for one,
// builds its message before closing.
std::string Reason(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + strerror(errno);
}

// Works on the text alone: "a" gives ".", "/a" gives "/", "out/a" gives "out".
std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// Temporary files not yet committed, for the signal handler to remove. Plain
// arrays: the handler may only read memory and call unlink.
enum { TempSlots = 4, TempNameMax = 4096 };
// A name counts only while its flag in g_tempUsed is set; Open fills in the name first and sets
// the flag last.
char g_temp[TempSlots][TempNameMax];
volatile sig_atomic_t g_tempUsed[TempSlots];
const int EndingSignals[] = {SIGINT, SIGTERM, SIGHUP};

// After the cleanup the default action is restored and the signal raised again, so the tool still
// ends by that signal and its parent sees the true cause. The signal is blocked while the handler
// runs, so it strikes on return.
void RemoveTemps(int signal) {
    for (int i = 0; i < TempSlots; ++i)
        if (g_tempUsed[i]) unlink(g_temp[i]);
    struct sigaction plain {};
    plain.sa_handler = SIG_DFL;
    sigaction(signal, &plain, nullptr);
    raise(signal);
}

void CatchEndingSignals() {
    static bool caught = false;
    if (caught) return;
    caught = true;
    struct sigaction action {}, old {};
    action.sa_handler = RemoveTemps;
    // No other signal can interrupt the handler halfway through the cleanup.
    sigfillset(&action.sa_mask);
    // A signal the tool was started to ignore (nohup, a background job) stays ignored.
    for (int s : EndingSignals)
        if (sigaction(s, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) sigaction(s, &action, nullptr);
}

// Signals held while a temporary file and its slot come and go together.
struct HoldSignals {
    sigset_t old;
    HoldSignals() {
        sigset_t set;
        sigemptyset(&set);
        for (int s : EndingSignals) sigaddset(&set, s);
        sigprocmask(SIG_BLOCK, &set, &old);
    }
    // Restores the earlier mask instead of unblocking, so holds can nest. A signal that came
    // meanwhile is delivered now.
    ~HoldSignals() { sigprocmask(SIG_SETMASK, &old, nullptr); }
};

}  // namespace

std::string KindOf(unsigned mode) {
    if (S_ISDIR(mode)) return "a folder";
    if (S_ISLNK(mode)) return "a symbolic link";
    if (S_ISFIFO(mode)) return "a FIFO";
    if (S_ISSOCK(mode)) return "a socket";
    if (S_ISCHR(mode)) return "a character device";
    if (S_ISBLK(mode)) return "a block device";
    if (S_ISREG(mode)) return "a file";
    return "not a file";
}

// On success the caller owns fd and must close it; on failure fd is -1.
bool OpenInput(const std::string& path, int& fd, std::string& error) {
    fd = -1;
    struct stat st;
    // Nothing but a file is opened: a FIFO would wait for a writer, a device act.
    if (stat(path.c_str(), &st) != 0) {
        error = Reason("cannot open", path);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = path + " is " + KindOf(st.st_mode) + ", not a file";
        return false;
    }
    // O_NONBLOCK keeps open from waiting if a FIFO has taken the name since the check above.
    fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = Reason("cannot open", path);
        return false;
    }
    // Checked again on the descriptor: nothing can be swapped in between.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = path + " is " + KindOf(st.st_mode) + ", not a file";
        close(fd);
        fd = -1;
        return false;
    }
    // Only the open had to be non-blocking; the flag is taken off again and the others are kept.
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return true;
}

// If reading fails midway, out holds the part read so far; if opening fails, it is left untouched.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, std::string& error) {
    int fd;
    if (!OpenInput(path, fd, error)) return false;
    out.clear();
    uint8_t buffer[65536];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            error = Reason("cannot read", path);
            close(fd);
            return false;
        }
        if (n == 0) break;
        out.insert(out.end(), buffer, buffer + n);
    }
    close(fd);
    return true;
}

bool MayReplace(const std::string& path, std::string& error) {
    struct stat st;
    // lstat judges a link as itself, not by what it leads to.
    if (lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return true;
        error = Reason("cannot look at", path);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = path + " is " + KindOf(st.st_mode) + ", not a file; it is left as it is";
        return false;
    }
    // Tests the write bits of owner, group and others: 0444 leaves 0 and is refused, 0644 leaves
    // 0200 and passes. The check is needed because rename asks for write access to the folder only
    // and would replace a read-only file.
    if ((st.st_mode & 0222) == 0) {
        error = path + " is read-only; it is left as it is (chmod u+w " + path + " to allow it)";
        return false;
    }
    return true;
}

// Tries mkdir first and looks only if the name is taken. stat follows links, so a link to a folder
// is accepted. Missing parent folders are not made.
bool MakeFolder(const std::string& path, std::string& error) {
    if (mkdir(path.c_str(), 0755) == 0) return true;
    struct stat st;
    if (errno != EEXIST || stat(path.c_str(), &st) != 0) {
        error = Reason("cannot make", path);
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        error = path + " is " + KindOf(st.st_mode) + ", not a folder";
        return false;
    }
    return true;
}

bool AsksForHelp(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (strcmp(argv[i], "--help") == 0 || strcmp(argv[i], "-h") == 0) return true;
    return false;
}

AtomicFile::~AtomicFile() { Discard(); }

bool AtomicFile::Open(const std::string& path, std::string& error) {
    // Reusing an object drops its earlier uncommitted file and frees the slot.
    Discard();
    if (!MayReplace(path, error)) return false;
    target_ = path;
    std::string base = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    // The temporary file lies beside its target, so the rename stays within one folder:
    // "out/VT.EXE" is written as "out/.VT.EXE." plus six characters from mkstemp.
    std::string pattern = FolderOf(path) + "/." + base + ".XXXXXX";
    // Equal length is refused too, because the slot must also hold the final zero.
    if (pattern.size() >= TempNameMax) {
        error = "name too long: " + path;
        return false;
    }
    CatchEndingSignals();
    // Held until return, so no signal can strike between creating the file and flagging its slot.
    HoldSignals held;
    for (int i = 0; i < TempSlots && slot_ < 0; ++i)
        if (!g_tempUsed[i]) slot_ = i;
    if (slot_ < 0) {
        error = "too many files open at once for " + path;
        return false;
    }
    char* name = g_temp[slot_];
    memcpy(name, pattern.c_str(), pattern.size() + 1);
    // mkstemp fills in the final name inside the slot itself, where the handler will read it.
    fd_ = mkstemp(name);
    if (fd_ < 0) {
        error = Reason("cannot create a file in", FolderOf(path));
        slot_ = -1;
        return false;
    }
    g_tempUsed[slot_] = 1;
    temp_ = name;
    return true;
}

// Carries on after short writes and interruptions. After an error the temporary file remains until
// Discard.
bool AtomicFile::Write(const void* data, size_t n, std::string& error) {
    const uint8_t* p = static_cast<const uint8_t*>(data);
    while (n > 0) {
        ssize_t w = write(fd_, p, n);
        if (w < 0) {
            if (errno == EINTR) continue;
            error = Reason("cannot write", target_);
            return false;
        }
        p += w;
        n -= static_cast<size_t>(w);
    }
    return true;
}

bool AtomicFile::Commit(unsigned mode, std::string& error) {
    // mkstemp creates the file for its owner only, so the mode is set here. The data is synced
    // before the rename, so that after a crash the final name doesn't lead to unwritten content.
    if (fchmod(fd_, mode) != 0 || fsync(fd_) != 0) {
        error = Reason("cannot finish", target_);
        return false;
    }
    int fd = fd_;
    // Cleared before close, so that Discard can't close the same number again, even when close
    // fails.
    fd_ = -1;
    if (close(fd) != 0) {
        error = Reason("cannot finish", target_);
        return false;
    }
    // Once more just before the rename: what appeared meanwhile is not replaced either.
    if (!MayReplace(target_, error)) return false;
    {
        HoldSignals held;
        if (rename(temp_.c_str(), target_.c_str()) != 0) {
            error = Reason("cannot rename into", target_);
            return false;
        }
        // The temporary name is gone after the rename; releasing the slot within the same hold
        // keeps the handler from acting on it.
        g_tempUsed[slot_] = 0;
        slot_ = -1;
        temp_.clear();
    }
    // The rename itself survives a crash only once the folder is on disk.
    int dir = open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY);
    // A folder that can't be opened or synced is not an error, since the file is already in place.
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

// May be called repeatedly: each part is reset once dropped, and after a Commit that succeeded
// nothing is left to do. The file is removed before its slot is freed.
void AtomicFile::Discard() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    HoldSignals held;
    if (!temp_.empty()) unlink(temp_.c_str());
    temp_.clear();
    if (slot_ >= 0) g_tempUsed[slot_] = 0;
    slot_ = -1;
}

std::string Shown(const std::string& value) {
    // A byte shown as \xHH takes four characters, so this is the worst case: 3 bytes get room for
    // 12. The string is then cut to the length EscapeValue returns.
    std::string out(value.size() * 4, '\0');
    out.resize(EscapeValue(value.data(), value.size(), &out[0], out.size()));
    return out;
}
