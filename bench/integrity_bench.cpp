// The installer's integrity test alone, as a program: ArchivePasses over one
// archive with the installer's own fixed buffers. Exit 0 when it passes.
//
//   vt_integrity_bench ARCHIVE [lanes]
//
// "lanes" instead times the four lanes over the archive in memory, one after
// another per block and as the installer runs them (two side by side, twice),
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
#include "tools/cli.h"
#include "release/crc.h"
#include "release/integrity.h"
#include "release/layout.h"
#include "screen/cells.h"

namespace {

// Seconds from the monotonic clock, so a change of the wall clock during a run cannot distort the
// differences taken between two calls.
double Now() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec / 1e9;
}

// The whole archive is read into memory before the first time is taken, so disk reads stay out of
// both figures. Returns 2 when the file cannot be opened, 1 when the two ways give different sums
// and 0 after printing.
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
        // Restarting from the seeds in each round makes the last round's sums those of a single
        // pass, which is what the comparison at the end needs.
        for (int k = 0; k < LaneCount; ++k) one[k] = LaneSeed[k];
        for (size_t at = 0; at < data.size(); at += ChunkSize) {
            // The last block may be short: an archive of ChunkSize + 10 bytes gives one block of
            // ChunkSize and one of 10.
            uint16_t len = static_cast<uint16_t>(data.size() - at < ChunkSize ? data.size() - at : ChunkSize);
            for (int k = 0; k < LaneCount; ++k) one[k] = LaneBlock(one[k], LaneSkip[k], LaneMask[k], &data[at], len);
        }
    }
    double t1 = Now();
    for (int r = 0; r < rounds; ++r) {
        for (int k = 0; k < LaneCount; ++k) four[k] = LaneSeed[k];
        for (size_t at = 0; at < data.size(); at += ChunkSize) {
            uint16_t len = static_cast<uint16_t>(data.size() - at < ChunkSize ? data.size() - at : ChunkSize);
            LanesBlock(four, LaneSkip, LaneMask, &data[at], len);
        }
    }
    double t2 = Now();
    // Timings mean something only if both ways did the same work, so differing sums print no
    // figures.
    if (memcmp(one, four, sizeof one) != 0) {
        fprintf(stderr, "the two ways disagree\n");
        return 1;
    }
    // Milliseconds per pass, one after another first: 0.5 s over 20 rounds prints as 25.000.
    printf("%.3f %.3f\n", (t1 - t0) / rounds * 1e3, (t2 - t1) / rounds * 1e3);
    return 0;
}

void Usage(FILE* to) {
    fprintf(to,
            "usage: vt_integrity_bench ARCHIVE [lanes]\n"
            "Runs the installer's integrity test on ARCHIVE (exit 0 when it passes);\n"
            "with 'lanes', times its four lanes one after another and side by side.\n"
            "  --help     print this help and exit\n"
            "  --version  print the version and exit\n");
}

}  // namespace

int main(int argc, char** argv) {
    const CliTool tool = {"vt_integrity_bench", Usage, nullptr, 0};
    unsigned given = 0;
    const int operands = CliParse(&tool, argc, argv, &given);
    if (operands == 0) return CliMisuse("vt_integrity_bench", "missing operand");
    if (operands > 2 || (operands == 2 && strcmp(argv[2], "lanes") != 0))
        return CliMisuse("vt_integrity_bench", "extra operand '%s'", argv[2]);
    if (operands == 2) return Lanes(argv[1]);
    struct stat st;
    if (stat(argv[1], &st) != 0) return 2;
    std::string folder = argv[1], name = argv[1];
    // dirname and basename may write into their argument, hence a separate copy for each.
    // "out/VT.ZIP" gives "out" and "VT.ZIP".
    folder = dirname(&folder[0]);
    name = basename(&name[0]);

    HostReset();
    // The archive's folder stands in for drive C, so the test gets a DOS path such as "C:\VT.ZIP".
    HostMapDrive('C', folder.c_str());
    KitStart();
    DetectDisplay();
    std::string dosName = "C:\\" + name;
    return ArchivePasses(TextOf(dosName.c_str()), static_cast<int32_t>(st.st_size)) ? 0 : 1;
}
