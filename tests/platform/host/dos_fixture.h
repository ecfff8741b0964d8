// A scratch folder under the build directory mapped as drive C: and made the
// current drive, with helpers to arrange real files, modes and attributes.
#pragma once
#include <gtest/gtest.h>

#include <fcntl.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/host/host.h"

inline Text T(const std::string& s) { return TextOf(s.c_str()); }
inline std::string Str(const Text& t) { return std::string(reinterpret_cast<const char*>(t.c), t.len); }

// Each test gets a new empty folder and freshly reset host state, so tests do not see each other's
// files or drive mappings.
class DosTest : public ::testing::Test {
protected:
    std::string root;

    void SetUp() override {
        HostReset();
        // An array, not a pointer to the literal, because mkdtemp writes the final name over the X
        // characters.
        char folder[] = BINARY_DIR "/dostest-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        root = folder;
        HostMapDrive('C', root.c_str());
        ASSERT_TRUE(HostEnterFolder(root.c_str()));
    }

    void TearDown() override {
        HostReset();
        // FTW_DEPTH visits a folder's contents before the folder, which remove needs to find
        // empty. FTW_PHYS keeps links from being followed, so a link is removed and not its
        // target.
        nftw(root.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return remove(p); },
             16, FTW_DEPTH | FTW_PHYS);
    }

    std::string Path(const std::string& rel) const { return root + "/" + rel; }

    void MakeFile(const std::string& rel, const std::string& content = "", mode_t mode = 0644) {
        std::string p = Path(rel);
        int fd = open(p.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0) << p;
        ASSERT_EQ(write(fd, content.data(), content.size()), static_cast<ssize_t>(content.size()));
        close(fd);
        // A separate step because the mode given to open is cut by the umask, while chmod sets it
        // exactly.
        chmod(p.c_str(), mode);
    }

    void MakeDir(const std::string& rel) { ASSERT_EQ(mkdir(Path(rel).c_str(), 0755), 0) << rel; }

    // Takes the host's exact spelling, and lstat counts a link as existing even when its target
    // does not.
    bool Exists(const std::string& rel) const {
        struct stat st;
        return lstat(Path(rel).c_str(), &st) == 0;
    }

    std::string Read(const std::string& rel) const {
        std::string out;
        int fd = open(Path(rel).c_str(), O_RDONLY);
        // Distinct from the empty string, which is what an existing empty file gives.
        if (fd < 0) return "<missing>";
        char buf[4096];
        for (ssize_t n; (n = read(fd, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
        close(fd);
        return out;
    }

    // The raw user.DOSATTRIB value, as another DOS layer would leave it.
    bool SetDosAttrib(const std::string& rel, const std::string& value) {
        return setxattr(Path(rel).c_str(), "user.DOSATTRIB", value.data(), value.size(), 0) == 0;
    }

    // Skips the calling test where the build folder keeps no user.* attributes.
    bool XattrsWork() {
        MakeFile(".probe");
        bool ok = SetDosAttrib(".probe", "0x20");
        // Removed again so that the probe file does not turn up in the test's own searches.
        unlink(Path(".probe").c_str());
        return ok;
    }

    std::vector<std::string> Find(const std::string& pattern, uint8_t mask) {
        std::vector<std::string> names;
        SearchRec rec;
        // Bounded, so a search that never ends fails instead of hanging.
        for (bool ok = DosFindFirst(T(pattern), mask, rec); ok && names.size() < 100; ok = DosFindNext(rec))
            names.push_back(rec.name);
        return names;
    }
};

// A macro because GTEST_SKIP returns from the function it stands in; inside a helper it would
// leave only the helper and the test would run on.
#define REQUIRE_XATTRS()                                                                  \
    do {                                                                                  \
        if (!XattrsWork()) GTEST_SKIP() << "the build folder keeps no user.* attributes"; \
    } while (0)
