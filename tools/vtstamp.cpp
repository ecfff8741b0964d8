// vtstamp: writes the integrity stamp into the release archive's ZIP comment,
// and checks an archive the way the installer's integrity test does.
//
//   vtstamp stamp [--force] ARCHIVE.ZIP
//   vtstamp verify ARCHIVE.ZIP
//
// An archive is stamped only when its central directory is whole and every
// member's data gives the CRC-32 the directory records: a stamp vouches for
// the archive. --force stamps it all the same.
#include <errno.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include <zlib.h>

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
    fprintf(stderr, "vtstamp: %s\n", Shown(message).c_str());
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

uint32_t Le(const uint8_t* p, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
    return v;
}

// The CRC-32 of a member's data as stored (0) or deflated (8); false when it
// cannot be unpacked.
bool MemberCrc(const uint8_t* data, size_t size, uint32_t method, uint32_t& crc) {
    crc = static_cast<uint32_t>(crc32(0, nullptr, 0));
    if (method == 0) {
        crc = static_cast<uint32_t>(crc32(crc, data, static_cast<uInt>(size)));
        return true;
    }
    if (method != 8) return false;
    z_stream z{};
    if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return false;
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = static_cast<uInt>(size);
    std::vector<uint8_t> out(65536);
    int r;
    do {
        z.next_out = out.data();
        z.avail_out = static_cast<uInt>(out.size());
        r = inflate(&z, Z_NO_FLUSH);
        crc = static_cast<uint32_t>(crc32(crc, out.data(), static_cast<uInt>(out.size() - z.avail_out)));
    } while (r == Z_OK);
    inflateEnd(&z);
    return r == Z_STREAM_END;
}

// "" when the central directory ends at its end record and each member it
// lists has the CRC-32 it records; else what is wrong, naming the first bad member.
std::string CheckMembers(const std::vector<uint8_t>& data, int64_t end) {
    const uint8_t* e = data.data() + end;
    const uint32_t count = Le(e + 10, 2), dirSize = Le(e + 12, 4), dirAt = Le(e + 16, 4);
    if (static_cast<int64_t>(dirAt) + dirSize != end) return "its central directory is damaged";
    const uint8_t* p = data.data() + dirAt;
    const uint8_t* const dirEnd = data.data() + end;
    for (uint32_t i = 0; i < count; ++i) {
        if (dirEnd - p < 46 || Le(p, 4) != 0x02014B50) return "its central directory is damaged";
        const uint32_t method = Le(p + 10, 2), crc = Le(p + 16, 4), packed = Le(p + 20, 4);
        const uint32_t nameLen = Le(p + 28, 2), skip = nameLen + Le(p + 30, 2) + Le(p + 32, 2);
        const uint32_t local = Le(p + 42, 4);
        if (dirEnd - p < 46 + static_cast<int64_t>(skip)) return "its central directory is damaged";
        const std::string name(reinterpret_cast<const char*>(p + 46), nameLen);
        const uint8_t* l = data.data() + local;
        if (static_cast<int64_t>(local) + 30 > end || Le(l, 4) != 0x04034B50) return "member " + name + " is damaged";
        const uint64_t at = local + 30 + Le(l + 26, 2) + Le(l + 28, 2);
        uint32_t got;
        if (at + packed > static_cast<uint64_t>(end) || !MemberCrc(data.data() + at, packed, method, got) ||
            got != crc)
            return "member " + name + " fails its CRC-32";
        p += 46 + skip;
    }
    return "";
}

std::string Hex(uint32_t value, int digits) {
    char text[16];
    snprintf(text, sizeof text, "%0*X", digits, value);
    return text;
}

int Stamp(const std::string& path, bool force) {
    std::vector<uint8_t> data;
    std::string error;
    if (!ReadWholeFile(path, data, error)) return Fail(error);
    // A read-only archive, a link or a device is not rewritten.
    if (!MayReplace(path, error)) return Fail(error + "; not stamped");
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return Fail("cannot stat " + path + ": " + strerror(errno));
    const int64_t end = FindEndRecord(data);
    if (end < 0) return Fail(path + " is not a ZIP archive: no end-of-central-directory record");
    const std::string damage = CheckMembers(data, end);
    if (!damage.empty() && !force) return Fail(path + ": " + damage + "; not stamped (--force stamps it all the same)");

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
        printf("FAIL: %s\n", Shown(error).c_str());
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
            "usage: vtstamp stamp [--force] ARCHIVE.ZIP   write the integrity stamp as the archive comment\n"
            "                                         (--force: even when a member fails its CRC-32)\n"
            "       vtstamp verify ARCHIVE.ZIP            check the stamp as the installer does\n"
            "  --help     print this help and exit\n"
            "  --version  print the version and exit\n");
}

}  // namespace

int main(int argc, char** argv) {
    static const char* const flags[] = {"--force", nullptr};
    const CliTool tool = {"vtstamp", Usage, flags, 0};
    unsigned given = 0;
    const int operands = CliParse(&tool, argc, argv, &given);
    if (operands == 0) return CliMisuse("vtstamp", "missing command");
    const std::string command = argv[1];
    if (command != "stamp" && command != "verify")
        return CliMisuse("vtstamp", "unknown command '%s'", argv[1]);
    if (operands < 2) return CliMisuse("vtstamp", "%s: missing operand", argv[1]);
    if (operands > 2) return CliMisuse("vtstamp", "%s: extra operand '%s'", argv[1], argv[3]);
    if ((given & 1) && command != "stamp") return CliMisuse("vtstamp", "verify: --force is for stamp");
    return command == "stamp" ? Stamp(argv[2], given & 1) : Verify(argv[2]);
}
