// vtstamp: writes the integrity stamp into the release archive's ZIP comment,
// and checks an archive the way the installer's integrity test does.
//
//   vtstamp stamp ARCHIVE.ZIP
//   vtstamp verify ARCHIVE.ZIP
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "release/crc.h"
#include "release/layout.h"
#include "release/stamp.h"
#include "tools/cli.h"
#include "tools/toollanes.h"
#include "tools/toolfile.h"

namespace {

// The stamp is the archive comment: its 70 bytes end the file, so the stamp
// starts 70 bytes before the end and the covered bytes stop just short of the
// comment-length field.
const int CommentLength = StampDistance;
const int StampText = 65;        // text positions that carry meaning
const int EndRecordSize = 22;    // end of central directory, without comment
const int64_t MaxCoveredField = 0xFFFFF;   // five hex digits

int Fail(const std::string& message) {
    fprintf(stderr, "vtstamp: %s\n", message.c_str());
    return 1;
}

// Offset of the end-of-central-directory record whose comment runs exactly to
// the end of the file, or -1.
int64_t FindEndRecord(const std::vector<uint8_t>& data) {
    const int64_t size = static_cast<int64_t>(data.size());
    for (int64_t at = size - EndRecordSize; at >= 0 && at >= size - EndRecordSize - 65535; --at) {
        const uint8_t* p = data.data() + at;
        if (p[0] == 'P' && p[1] == 'K' && p[2] == 5 && p[3] == 6 &&
            at + EndRecordSize + (p[20] | p[21] << 8) == size)
            return at;
    }
    return -1;
}

std::string Hex(uint32_t value, int digits) {
    char text[16];
    snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

int Stamp(const std::string& path) {
    std::vector<uint8_t> data;
    std::string error;
    if (!ReadWholeFile(path, data, error)) return Fail(error);
    // A read-only archive, a link or a device is not rewritten.
    if (!MayReplace(path, error)) return Fail(error + "; not stamped");
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return Fail("cannot stat " + path + ": " + strerror(errno));
    const int64_t end = FindEndRecord(data);
    if (end < 0) return Fail(path + " is not a ZIP archive: no end-of-central-directory record");

    const int64_t covered = end + EndRecordSize - 2;   // everything before the comment length
    if (covered + 2 > MaxCoveredField)
        return Fail(path + " is too large to stamp: it would cover " + std::to_string(covered) +
                    " bytes, and the stamp's five hex digits allow at most " +
                    std::to_string(MaxCoveredField - 2));

    data.resize(static_cast<size_t>(covered));
    const Lanes lanes = ComputeLanes(data, covered);
    std::string comment = "VT170" + Hex(static_cast<uint32_t>(covered + 2), 5);
    for (int k = 0; k < LaneCount; ++k) comment += Hex(lanes.value[k], 4);
    comment += " Vantrell 1.70 original release archive";
    comment.resize(StampText, ' ');
    comment += "=====";
    static_assert(StampText + 5 == CommentLength, "the comment fills the stamp exactly");

    data.push_back(static_cast<uint8_t>(CommentLength & 0xFF));
    data.push_back(static_cast<uint8_t>(CommentLength >> 8));
    data.insert(data.end(), comment.begin(), comment.end());

    AtomicFile out;
    if (!out.Open(path, error) || !out.Write(data.data(), data.size(), error) ||
        !out.Commit(st.st_mode & 07777, error))
        return Fail(error);
    return 0;
}

int Verify(const std::string& path) {
    std::vector<uint8_t> data;
    std::string error;
    if (!ReadWholeFile(path, data, error)) {
        printf("FAIL: %s\n", error.c_str());
        return 1;
    }
    const int64_t size = static_cast<int64_t>(data.size());
    if (size < CommentLength || size > INT32_MAX) {
        printf("FAIL: %s is %lld bytes; no stamp can be read\n", path.c_str(),
               static_cast<long long>(size));
        return 1;
    }
    const uint8_t* text = data.data() + size - CommentLength;
    const int64_t covered = StampCovered(text, static_cast<int32_t>(size));
    const char* note = "";
    if (covered == size) note = " (outside the window: the whole archive)";
    const Lanes lanes = ComputeLanes(data, covered);
    printf("archive   %s, %lld bytes\n", path.c_str(), static_cast<long long>(size));
    printf("covered   %lld bytes%s\n", static_cast<long long>(covered), note);
    bool pass = true;
    for (int k = 0; k < LaneCount; ++k) {
        const uint16_t expected = StampLane(text, static_cast<uint8_t>(k));
        const bool same = expected == lanes.value[k];
        printf("lane %d    stamp %04X  computed %04X  %s\n", k + 1, expected, lanes.value[k],
               same ? "ok" : "DIFFERS");
        pass = pass && same;
    }
    printf("%s\n", pass ? "pass" : "FAIL");
    return pass ? 0 : 1;
}

void Usage(FILE* to) {
    fprintf(to,
            "usage: vtstamp stamp ARCHIVE.ZIP    write the integrity stamp as the archive comment\n"
            "       vtstamp verify ARCHIVE.ZIP   check the stamp as the installer does\n"
            "  --help     print this help and exit\n"
            "  --version  print the version and exit\n");
}

}  // namespace

int main(int argc, char** argv) {
    const CliTool tool = {"vtstamp", Usage, nullptr, 0};
    unsigned given = 0;
    const int operands = CliParse(&tool, argc, argv, &given);
    if (operands == 0) return CliMisuse("vtstamp", "missing command");
    const std::string command = argv[1];
    if (command != "stamp" && command != "verify")
        return CliMisuse("vtstamp", "unknown command '%s'", argv[1]);
    if (operands < 2) return CliMisuse("vtstamp", "%s: missing operand", argv[1]);
    if (operands > 2) return CliMisuse("vtstamp", "%s: extra operand '%s'", argv[1], argv[3]);
    return command == "stamp" ? Stamp(argv[2]) : Verify(argv[2]);
}
