// A blank machine with drive C: on a fresh folder under the build directory,
// a way to catch the installer's exits, and a builder for small release files.
#pragma once
#include <gtest/gtest.h>
#include <setjmp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/host/host.h"
#include "tests/support/exits.h"
#include "platform/kit.h"
#include "release/layout.h"
#include "screen/cells.h"

namespace sandbox {

using ::RunToExit;

inline std::string Slurp(const std::string& path) {
    std::string s;
    FILE* f = fopen(path.c_str(), "rb");
    if (!f) return s;
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) s.append(buf, n);
    fclose(f);
    return s;
}

inline void Spill(const std::string& path, const std::string& bytes) {
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr) << path;
    fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
}


// Deterministic filler bytes, so every key byte of a release is different.
inline std::string Noise(size_t n, uint32_t seed) {
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        s[i] = static_cast<char>(seed >> 16);
    }
    return s;
}

inline void PutLong(std::string& s, size_t at, int32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
}

// A release file: an image of noise, the scrambled directory, the entries.
// sizeOverride puts another size into the directory than the data has;
// totalDelta spoils the total field.
struct Release {
    std::vector<std::string> payload = std::vector<std::string>(EntryCount);
    std::vector<int32_t> sizeOverride = std::vector<int32_t>(EntryCount, INT32_MIN);
    int32_t totalDelta = 0;

    std::string Bytes() const {
        std::string head = Noise(DirectoryOffset, 7);
        for (int i = 1; i <= EntryCount; ++i)   // keys that actually change bytes
            if (head[i * EntryKeyStride - 1] == 0) head[i * EntryKeyStride - 1] = 0x5A;
        std::string dir(DirectorySize, '\0');
        int32_t offset = HeadLength;
        std::string body;
        for (int i = 0; i < EntryCount; ++i) {
            memcpy(&dir[DirNamesField + NameSlotSize * i], PayloadNames[i], NameSlotSize);
            int32_t size = sizeOverride[i] != INT32_MIN ? sizeOverride[i] : static_cast<int32_t>(payload[i].size());
            PutLong(dir, DirSizesField + 4 * i, size);
            PutLong(dir, DirOffsetsField + 4 * i, offset);
            const char key = head[(i + 1) * EntryKeyStride - 1];
            for (char ch : payload[i]) body += static_cast<char>(ch ^ key);
            offset += static_cast<int32_t>(payload[i].size());
        }
        PutLong(dir, DirTotalField, offset + totalDelta);
        std::string file = head + dir + body;
        for (size_t p = DirectoryOffset; p < HeadLength; ++p) file[p] ^= file[p - DirectoryKeyDistance];
        return file;
    }
};

// The directory of a built release, edited in the clear and scrambled again.
struct Directory {
    int32_t total;
    int32_t size[EntryCount];
    int32_t offset[EntryCount];
};

inline int32_t GetLong(const std::string& s, size_t at) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(s[at + i]);
    return static_cast<int32_t>(v);
}

inline std::string Edited(std::string file, void (*edit)(Directory&)) {
    for (size_t p = DirectoryOffset; p < HeadLength; ++p) file[p] ^= file[p - DirectoryKeyDistance];
    Directory d;
    d.total = GetLong(file, DirectoryOffset + DirTotalField);
    for (int i = 0; i < EntryCount; ++i) {
        d.size[i] = GetLong(file, DirectoryOffset + DirSizesField + 4 * i);
        d.offset[i] = GetLong(file, DirectoryOffset + DirOffsetsField + 4 * i);
    }
    edit(d);
    PutLong(file, DirectoryOffset + DirTotalField, d.total);
    for (int i = 0; i < EntryCount; ++i) {
        PutLong(file, DirectoryOffset + DirSizesField + 4 * i, d.size[i]);
        PutLong(file, DirectoryOffset + DirOffsetsField + 4 * i, d.offset[i]);
    }
    for (size_t p = DirectoryOffset; p < HeadLength; ++p) file[p] ^= file[p - DirectoryKeyDistance];
    return file;
}

// Offsets following the sizes in wrapping 32-bit arithmetic, as a careless
// chain check would compute them.
inline void Chain(Directory& d) {
    uint32_t at = HeadLength;
    for (int i = 0; i < EntryCount; ++i) {
        d.offset[i] = static_cast<int32_t>(at);
        at += static_cast<uint32_t>(d.size[i]);
    }
}

// Each test gets C: = BINARY_DIR/h5-sandbox/<test name>, current and empty.
class Sandbox : public ::testing::Test {
protected:
    std::string root;

    void SetUp() override {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(info->test_suite_name()) + "." + info->name();
        for (char& c : name)
            if (c == '/') c = '_';
        root = std::string(BINARY_DIR) + "/h5-sandbox/" + name;
        ASSERT_EQ(system(("rm -rf '" + root + "' && mkdir -p '" + root + "'").c_str()), 0);
        HostReset();
        HostMapDrive('C', root.c_str());
        ASSERT_TRUE(HostEnterFolder(root.c_str()));
        HostSetFreeSpace(1LL << 30);
        KitStart();
        DetectDisplay();
    }
    void TearDown() override {
        HostExitHook = nullptr;
        if (!HasFailure()) system(("chmod -R u+w '" + root + "'; rm -rf '" + root + "'").c_str());
    }

    std::string Host(const std::string& rel) const { return root + "/" + rel; }
    void Write(const std::string& rel, const std::string& bytes) { Spill(Host(rel), bytes); }
    std::string Read(const std::string& rel) const { return Slurp(Host(rel)); }
    bool Exists(const std::string& rel) const {
        struct stat st;
        return lstat(Host(rel).c_str(), &st) == 0;
    }
    void MakeDir(const std::string& rel) { ASSERT_EQ(mkdir(Host(rel).c_str(), 0755), 0) << rel; }
    void ReadOnly(const std::string& rel) { ASSERT_EQ(chmod(Host(rel).c_str(), 0444), 0) << rel; }
    void Attributes(const std::string& dosName, uint8_t attr) {
        ASSERT_EQ(DosSetAttr(TextOf(dosName.c_str()), attr), 0) << dosName;
    }

    // A release file in C:\REL as the running program's own file.
    void PlaceRelease(const std::string& bytes, const std::string& name = "VE170DO.EXE") {
        if (!Exists("REL")) MakeDir("REL");
        Write("REL/" + name, bytes);
        HostSetProgramPath(Host("REL/" + name).c_str());
    }

    static std::string Row(int16_t row) {
        std::string s;
        for (int16_t c = 0; c < 80; ++c) s += static_cast<char>(CellChar(row, c));
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s;
    }
};

}  // namespace sandbox
