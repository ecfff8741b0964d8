// A blank machine for each page: drive C: on a fresh folder under the build
// directory with C:\START current, keys as a terminal sends them, exits
// caught, and readers of the screen memory.
#pragma once
#include <gtest/gtest.h>
#include <setjmp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "driver/state.h"
#include "platform/dos.h"
#include "platform/host/host.h"
#include "tests/support/exits.h"
#include "platform/kit.h"
#include "platform/keyring.h"
#include "screen/cells.h"

namespace dialogs_test {

using ::RunToExit;

// Keys as a terminal sends them.
const char F1[] = "\x1bOP";
const char F10[] = "\x1b[21~";
const char Up[] = "\x1b[A";
const char PgDn[] = "\x1b[6~";
const char End[] = "\x1b[F";
const char Home[] = "\x1b[H";
const char Right[] = "\x1b[C";
const char Del[] = "\x1b[3~";
const char Esc[] = "\x1b";

// Takes exactly len bytes, so trailing blanks and zero bytes survive into the comparison.
inline std::string S(const Text& t) { return std::string(reinterpret_cast<const char*>(t.c), t.len); }
inline Text T(const std::string& s) {
    return TextOfBytes(reinterpret_cast<const uint8_t*>(s.data()), static_cast<uint16_t>(s.size()));
}


inline void Keys(const std::string& bytes) { HostSetKeys(bytes.data(), bytes.size()); }
// Keys typed before a page is drawn wait in the BIOS ring (after Keys,
// which starts from an empty ring).
inline void TypeAhead(const std::string& chars) {
    for (char c : chars) RingPush(static_cast<uint8_t>(c), 0);
}

inline std::string CurrentDir() {
    Text t;
    DosCurrentDir(t);
    return S(t);
}

// Points at the host's screen memory rather than a copy, so a test comparing before and after must
// save the bytes first.
inline const uint8_t* Screen() { return HostScreen(ScreenSegment); }
// A cell is a character byte followed by an attribute byte: row 21, column 5 has its character at
// (21 x 80 + 5) x 2 = 3370 and its attribute at 3371.
inline std::string Chars(int row, int column, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += static_cast<char>(Screen()[(row * 80 + column + i) * 2]);
    return r;
}
// Trailing blanks are dropped, so a blank row compares equal to "".
inline std::string Row(int row) {
    std::string s = Chars(row, 0, 80);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}
inline uint8_t Attr(int row, int column) { return Screen()[(row * 80 + column) * 2 + 1]; }
inline bool AllAttr(int row, int column, int n, uint8_t attr) {
    for (int i = 0; i < n; ++i)
        if (Attr(row, column + i) != attr) return false;
    return true;
}

// Base of the page tests. SetUp starts one colour machine; a test that loops over cases calls
// StartMachine again to get an empty drive and fresh settings for each.
class Page : public ::testing::Test {
protected:
    // The host folder that stands for C:\; the file helpers below take paths relative to it, with
    // forward slashes.
    std::string root;

    void SetUp() override { StartMachine(0x20); }

    void TearDown() override {
        HostExitHook = nullptr;
        // The environment belongs to the whole process, so a COMSPEC left set would reach the next
        // test.
        unsetenv("COMSPEC");
        HostReset();
        // After a failure the folder is kept for inspection. The chmod comes first because rm
        // cannot empty a folder that is not writable.
        if (!HasFailure()) system(("chmod -R u+w '" + root + "'; rm -rf '" + root + "'").c_str());
    }

    // equipment 0x30 is the monochrome adapter.
    void StartMachine(uint16_t equipment) {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        // Names of parameterised tests contain slashes, which would turn into nested folders.
        for (char& c : name)
            if (c == '/') c = '_';
        root = std::string(BINARY_DIR) + "/h6-dialogs/" + name;
        ASSERT_EQ(system(("rm -rf '" + root + "' && mkdir -p '" + root + "/START'").c_str()), 0);
        // The reset comes before the settings below, and the equipment word is in place before
        // DetectDisplay runs.
        HostReset();
        HostSetEquipment(equipment);
        HostMapDrive('C', root.c_str());
        ASSERT_TRUE(HostEnterFolder((root + "/START").c_str()));
        HostSetFreeSpace(1LL << 30);
        unsetenv("COMSPEC");
        KitStart();
        DetectDisplay();
        // These globals outlive a test, so they are put back by hand.
        ReleaseDir = TextOf("C:\\START");
        InstallDir = TextOf("");
        ExistingSize = 0;
        InstallMode = '0';
    }

    std::string Host(const std::string& rel) const { return root + "/" + rel; }
    // The ASSERT returns from this helper only; the calling test carries on with the failure
    // recorded.
    void Write(const std::string& rel, const std::string& bytes) const {
        FILE* f = fopen(Host(rel).c_str(), "wb");
        ASSERT_NE(f, nullptr) << rel;
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    }
    // A file that cannot be opened gives "<missing>", which tells it apart from an empty one.
    std::string Read(const std::string& rel) const {
        std::string s;
        FILE* f = fopen(Host(rel).c_str(), "rb");
        if (!f) return "<missing>";
        char buf[4096];
        for (size_t n; (n = fread(buf, 1, sizeof buf, f)) > 0;) s.append(buf, n);
        fclose(f);
        return s;
    }
    // lstat does not follow links, so a dangling link counts as existing.
    bool Exists(const std::string& rel) const {
        struct stat st;
        return lstat(Host(rel).c_str(), &st) == 0;
    }
    // Makes one level only: the parent must exist and the folder itself must not.
    void MakeDir(const std::string& rel) const { ASSERT_EQ(mkdir(Host(rel).c_str(), 0755), 0) << rel; }
};

}  // namespace dialogs_test
