// The machine every fuzz target runs on: drive C: over a private temporary
// folder, with C:\REL for release files and C:\OUT as the current directory.
#pragma once
#include <dirent.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "platform/host/host.h"
#include "platform/kit.h"
#include "screen/cells.h"

namespace rig {

inline const std::string& Root() {
    static std::string root;
    if (root.empty()) {
        const char* tmp = getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vt-fuzz-XXXXXX";
        if (!mkdtemp(&pattern[0])) abort();
        root = pattern;
        mkdir((root + "/REL").c_str(), 0755);
        mkdir((root + "/OUT").c_str(), 0755);
        // The fuzzer ends through exit(); the folder goes with it.
        atexit([] { (void)!system(("rm -rf '" + Root() + "'").c_str()); });
    }
    return root;
}

inline std::string Host(const std::string& rel) { return Root() + "/" + rel; }

// A blank machine with C:\OUT current, the screen kit started.
inline void Start(uint16_t equipment = 0x20) {
    HostReset();
    HostMapDrive('C', Root().c_str());
    if (!HostEnterFolder(Host("OUT").c_str())) abort();
    HostSetFreeSpace(1LL << 30);
    HostSetEquipment(equipment);
    KitStart();
    DetectDisplay();
}

inline void Spill(const std::string& rel, const void* data, size_t n) {
    FILE* f = fopen(Host(rel).c_str(), "wb");
    if (!f) abort();
    if (n && fwrite(data, 1, n, f) != n) abort();
    fclose(f);
}

inline std::set<std::string> Names(const std::string& rel) {
    std::set<std::string> names;
    DIR* d = opendir(Host(rel).c_str());
    if (!d) return names;
    while (dirent* e = readdir(d))
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0) names.insert(e->d_name);
    closedir(d);
    return names;
}

// Empties C:\OUT so every input starts from the same disk.
inline void ClearOut() {
    for (const std::string& name : Names("OUT")) {
        std::string p = Host("OUT/" + name);
        chmod(p.c_str(), 0644);
        unlink(p.c_str());
    }
}

inline void Check(bool ok, const char* what) {
    if (ok) return;
    fprintf(stderr, "fuzz check failed: %s\n", what);
    abort();
}

// A copy of the screen memory the core draws into.
struct Snapshot {
    uint8_t cells[4000];
    Snapshot() { memcpy(cells, HostScreen(ScreenSegment), sizeof cells); }
    // True when every cell outside [column, column + width) of row is as before.
    bool SameOutside(int row, int column, int width) const {
        const uint8_t* now = HostScreen(ScreenSegment);
        for (int cell = 0; cell < 2000; ++cell) {
            int r = cell / 80, c = cell % 80;
            if (r == row && c >= column && c < column + width) continue;
            if (memcmp(now + cell * 2, cells + cell * 2, 2) != 0) return false;
        }
        return true;
    }
};

}  // namespace rig
