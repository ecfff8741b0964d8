#include "tools/toolfile.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

std::string Reason(const std::string& what, const std::string& path) {
    return what + " " + path + ": " + strerror(errno);
}

std::string FolderOf(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

}  // namespace

bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, std::string& error) {
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        error = Reason("cannot open", path);
        return false;
    }
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        error = "not a regular file: " + path;
        close(fd);
        return false;
    }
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

AtomicFile::~AtomicFile() { Discard(); }

bool AtomicFile::Open(const std::string& path, std::string& error) {
    Discard();
    target_ = path;
    std::string base = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    std::string pattern = FolderOf(path) + "/." + base + ".XXXXXX";
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    fd_ = mkstemp(name.data());
    if (fd_ < 0) {
        error = Reason("cannot create a file in", FolderOf(path));
        return false;
    }
    temp_ = name.data();
    return true;
}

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
    if (fchmod(fd_, mode) != 0 || fsync(fd_) != 0) {
        error = Reason("cannot finish", target_);
        return false;
    }
    int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) {
        error = Reason("cannot finish", target_);
        return false;
    }
    if (rename(temp_.c_str(), target_.c_str()) != 0) {
        error = Reason("cannot rename into", target_);
        return false;
    }
    temp_.clear();
    // The rename itself survives a crash only once the folder is on disk.
    int dir = open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return true;
}

void AtomicFile::Discard() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
    if (!temp_.empty()) unlink(temp_.c_str());
    temp_.clear();
}
