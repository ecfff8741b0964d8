// The installer's integrity test alone, as a program: ArchivePasses over one
// archive with the installer's own fixed buffers. Exit 0 when it passes.
//
//   vt_integrity_bench ARCHIVE [lanes]
//
// "lanes" instead times the four lanes over the archive in memory, one after
// another per block as the installer runs them and side by side in one pass,
// to show where the test's time goes.
#include <libgen.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <time.h>

#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/kit.h"
#include "release/crc.h"
#include "release/integrity.h"
#include "release/layout.h"
#include "screen/cells.h"

namespace {

double Now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

inline uint16_t Step(uint16_t acc, uint8_t x) {
    return static_cast<uint16_t>((acc << 8) ^ CrcTable[((acc >> 8) ^ x) & 0xFF]);
}

// The four lanes in one pass over a block: independent chains the CPU can overlap.
void FourLanes(uint16_t lane[LaneCount], const uint8_t* block, uint16_t n) {
    uint16_t a = lane[0], b = lane[1], c = lane[2], d = lane[3];
    uint8_t p = 0;
    for (uint16_t i = 0; i < n; ++i) {
        ++p;
        const uint8_t x = block[i];
        if (p != LaneSkip[0]) a = Step(a, x);
        if (p != LaneSkip[1]) b = Step(b, x);
        if (p != LaneSkip[2]) c = Step(c, x);
        if (p != LaneSkip[3]) d = Step(d, x);
    }
    lane[0] = a ^ LaneMask[0], lane[1] = b ^ LaneMask[1], lane[2] = c ^ LaneMask[2], lane[3] = d ^ LaneMask[3];
}

int Lanes(const char* path) {
    FILE* f = fopen(path, "rb");
    if (!f) return 2;
    std::vector<uint8_t> data;
    uint8_t buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, f)) > 0) data.insert(data.end(), buf, buf + n);
    fclose(f);
    const int rounds = 20;
    uint16_t one[LaneCount], four[LaneCount];
    double t0 = Now();
    for (int r = 0; r < rounds; ++r) {
        for (int k = 0; k < LaneCount; ++k) one[k] = LaneSeed[k];
        for (size_t at = 0; at < data.size(); at += ChunkSize) {
            uint16_t len = static_cast<uint16_t>(data.size() - at < ChunkSize ? data.size() - at : ChunkSize);
            for (int k = 0; k < LaneCount; ++k) one[k] = LaneBlock(one[k], LaneSkip[k], LaneMask[k], &data[at], len);
        }
    }
    double t1 = Now();
    for (int r = 0; r < rounds; ++r) {
        for (int k = 0; k < LaneCount; ++k) four[k] = LaneSeed[k];
        for (size_t at = 0; at < data.size(); at += ChunkSize) {
            uint16_t len = static_cast<uint16_t>(data.size() - at < ChunkSize ? data.size() - at : ChunkSize);
            FourLanes(four, &data[at], len);
        }
    }
    double t2 = Now();
    if (memcmp(one, four, sizeof one) != 0) {
        fprintf(stderr, "the two ways disagree\n");
        return 1;
    }
    printf("%.3f %.3f\n", (t1 - t0) / rounds * 1e3, (t2 - t1) / rounds * 1e3);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: vt_integrity_bench ARCHIVE [lanes]\n");
        return 2;
    }
    if (argc > 2 && strcmp(argv[2], "lanes") == 0) return Lanes(argv[1]);
    struct stat st;
    if (stat(argv[1], &st) != 0) return 2;
    std::string folder = argv[1], name = argv[1];
    folder = dirname(&folder[0]);
    name = basename(&name[0]);

    HostReset();
    HostMapDrive('C', folder.c_str());
    KitStart();
    DetectDisplay();
    std::string dosName = "C:\\" + name;
    return ArchivePasses(TextOf(dosName.c_str()), static_cast<int32_t>(st.st_size)) ? 0 : 1;
}
