// vtpack: builds a release file from the installer image and the eighteen
// package files, and takes one apart again.
//
//   vtpack pack IMAGE OUT FILE1 ... FILE18
//   vtpack inspect FILE
//   vtpack extract FILE DIR
//   vtpack names
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "release/layout.h"
#include "tools/cli.h"
#include "tools/installer_checks.h"
#include "tools/json.h"
#include "tools/toolfile.h"

namespace {

static_assert(DirectoryKeyDistance >= DirectorySize && DirectoryKeyDistance <= DirectoryOffset,
              "every directory key byte must lie before the directory");
static_assert(EntryCount * EntryKeyStride - 1 < DirectoryOffset,
              "every entry key byte must lie before the directory");

int Fail(const std::string& message) {
    fprintf(stderr, "vtpack: %s\n", message.c_str());
    return 1;
}

void PutLong(uint8_t* p, int32_t value) {
    uint32_t v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

int32_t GetLong(const uint8_t* p) {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | p[i];
    return static_cast<int32_t>(v);
}

std::string SlotName(const uint8_t* slot) {
    uint8_t length = slot[0];
    if (length >= NameSlotSize) return "<length " + std::to_string(length) + ">";
    std::string name;
    for (int i = 1; i <= length; ++i)
        name += (slot[i] >= 0x20 && slot[i] < 0x7F) ? static_cast<char>(slot[i]) : '?';
    return name;
}

std::string PlainName(int entry) { return SlotName(PayloadNames[entry - 1]); }

// The directory unscrambled: the XOR with the byte DirectoryKeyDistance
// before it is its own inverse, and every key byte lies before the directory.
void FlipDirectory(uint8_t* head) {
    for (int p = DirectoryOffset; p < HeadLength; ++p) head[p] ^= head[p - DirectoryKeyDistance];
}

uint8_t EntryKeyOf(const uint8_t* head, int entry) { return head[entry * EntryKeyStride - 1]; }

int32_t DirSize(const uint8_t* head, int entry) {
    return GetLong(head + DirectoryOffset + DirSizesField + 4 * (entry - 1));
}

int32_t DirOffset(const uint8_t* head, int entry) {
    return GetLong(head + DirectoryOffset + DirOffsetsField + 4 * (entry - 1));
}

// An entry whose key byte is 00h is XORed with nothing: it lies in the
// release file as it is.
void WarnUnkeyedEntries(const uint8_t* head, size_t imageSize) {
    for (int i = 1; i <= EntryCount; ++i) {
        if (EntryKeyOf(head, i) != 0) continue;
        const int at = i * EntryKeyStride - 1;
        fprintf(stderr,
                "vtpack: warning: entry %d (%s) is stored in the clear: its key byte (offset %d) "
                "is 00h, %s\n",
                i, PlainName(i).c_str(), at,
                static_cast<size_t>(at) < imageSize ? "in the image" : "past the end of the image");
    }
}

struct Payload {
    std::string path;
    int fd = -1;
    int64_t size = 0;
};

void CloseAll(std::vector<Payload>& files) {
    for (Payload& f : files)
        if (f.fd >= 0) close(f.fd);
}

int Pack(const std::string& imagePath, const std::string& outPath, char** names) {
    std::vector<uint8_t> image;
    std::string error;
    if (!ReadWholeFile(imagePath, image, error)) return Fail("installer image: " + error);
    if (image.size() >= static_cast<size_t>(DirectoryOffset))
        return Fail("installer image " + imagePath + " is " + std::to_string(image.size()) +
                    " bytes; it must end before byte " + std::to_string(DirectoryOffset) +
                    ", where the release directory starts");

    std::vector<Payload> files(EntryCount);
    int64_t total = HeadLength;
    for (int i = 0; i < EntryCount; ++i) {
        Payload& f = files[i];
        f.path = names[i];
        struct stat st;
        if (!OpenInput(f.path, f.fd, error) || fstat(f.fd, &st) != 0) {
            CloseAll(files);
            return Fail("payload file for entry " + std::to_string(i + 1) + " (" + PlainName(i + 1) +
                        "): " + error);
        }
        f.size = st.st_size;
        total += f.size;
    }
    if (total > INT32_MAX) {
        CloseAll(files);
        return Fail("release would be " + std::to_string(total) +
                    " bytes; its length must fit a signed 32-bit number");
    }
    if (!MayReplace(outPath, error)) {
        CloseAll(files);
        return Fail(error);
    }

    std::vector<uint8_t> head(HeadLength, 0);
    memcpy(head.data(), image.data(), image.size());
    WarnUnkeyedEntries(head.data(), image.size());
    uint8_t* dir = head.data() + DirectoryOffset;
    PutLong(dir + DirTotalField, static_cast<int32_t>(total));
    int64_t offset = HeadLength;
    for (int i = 0; i < EntryCount; ++i) {
        memcpy(dir + DirNamesField + NameSlotSize * i, PayloadNames[i], NameSlotSize);
        PutLong(dir + DirSizesField + 4 * i, static_cast<int32_t>(files[i].size));
        PutLong(dir + DirOffsetsField + 4 * i, static_cast<int32_t>(offset));
        offset += files[i].size;
    }
    FlipDirectory(head.data());

    AtomicFile out;
    if (!out.Open(outPath, error) || !out.Write(head.data(), head.size(), error)) {
        CloseAll(files);
        return Fail(error);
    }
    std::vector<uint8_t> chunk(1 << 16);
    for (int i = 0; i < EntryCount; ++i) {
        const uint8_t key = EntryKeyOf(head.data(), i + 1);
        int64_t copied = 0;
        for (;;) {
            ssize_t n = read(files[i].fd, chunk.data(), chunk.size());
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = "cannot read payload file " + files[i].path + ": " + strerror(errno);
                break;
            }
            if (n == 0) break;
            for (ssize_t k = 0; k < n; ++k) chunk[k] ^= key;
            if (!out.Write(chunk.data(), static_cast<size_t>(n), error)) break;
            copied += n;
        }
        if (error.empty() && copied != files[i].size)
            error = "payload file " + files[i].path + " changed size while it was packed";
        if (!error.empty()) {
            CloseAll(files);
            return Fail(error);
        }
    }
    CloseAll(files);
    if (!out.Commit(0755, error)) return Fail(error);
    return 0;
}

// The head (directory unscrambled) and the file's length; false when the
// file is too short to hold a directory.
bool ReadHead(const std::string& path, std::vector<uint8_t>& head, int64_t& length,
              std::string& error) {
    int fd;
    struct stat st;
    if (!OpenInput(path, fd, error)) return false;
    if (fstat(fd, &st) != 0) {
        error = "cannot open " + path + ": " + strerror(errno);
        close(fd);
        return false;
    }
    length = st.st_size;
    head.assign(HeadLength, 0);
    ssize_t n = pread(fd, head.data(), head.size(), 0);
    close(fd);
    if (n != HeadLength) {
        error = path + " is " + std::to_string(length) + " bytes, shorter than the " +
                std::to_string(HeadLength) + "-byte head that holds the directory";
        return false;
    }
    FlipDirectory(head.data());
    return true;
}

int Inspect(const std::string& path, bool json) {
    std::vector<uint8_t> head;
    int64_t length = 0;
    std::string error;
    if (!ReadHead(path, head, length, error)) return Fail(error);
    const uint8_t* dir = head.data() + DirectoryOffset;
    const int32_t total = GetLong(dir + DirTotalField);

    int imageEnd = DirectoryOffset;
    while (imageEnd > 0 && head[imageEnd - 1] == 0) --imageEnd;

    bool chained = true;
    for (int i = 1; i < EntryCount && chained; ++i)
        chained = static_cast<int64_t>(DirOffset(head.data(), i)) + DirSize(head.data(), i) ==
                  DirOffset(head.data(), i + 1);
    bool named = true;
    for (int i = 0; i < EntryCount; ++i)
        named = named && memcmp(dir + DirNamesField + NameSlotSize * i, PayloadNames[i], NameSlotSize) == 0;
    const struct {
        const char* rule;
        bool holds;
    } rules[] = {
        {"total equals the file length", total == length},
        {"entry 1 starts at the end of the head", DirOffset(head.data(), 1) == HeadLength},
        {"each entry starts where the one before it ends", chained},
        {"the last entry ends at the total",
         static_cast<int64_t>(DirOffset(head.data(), EntryCount)) + DirSize(head.data(), EntryCount) == total},
        {"the names are the installer's PayloadNames", named},
    };
    bool all = true;
    for (const auto& r : rules) all = all && r.holds;

    if (json) {
        printf("{\"release\": %s, \"length\": %lld, \"image_bytes\": %d, \"directory_offset\": %d, "
               "\"directory_key_distance\": %u, \"entry_key_stride\": %u, \"directory_total\": %d, "
               "\"entries\": [",
               JsonString(path).c_str(), static_cast<long long>(length), imageEnd, DirectoryOffset,
               DirectoryKeyDistance, EntryKeyStride, total);
        for (int i = 1; i <= EntryCount; ++i)
            printf("%s{\"entry\": %d, \"name\": %s, \"size\": %d, \"offset\": %d, \"key\": %u}",
                   i > 1 ? ", " : "", i,
                   JsonString(SlotName(dir + DirNamesField + NameSlotSize * (i - 1))).c_str(),
                   DirSize(head.data(), i), DirOffset(head.data(), i), EntryKeyOf(head.data(), i));
        printf("], \"rules\": [");
        bool first = true;
        for (const auto& r : rules) {
            printf("%s{\"rule\": %s, \"holds\": %s}", first ? "" : ", ", JsonString(r.rule).c_str(),
                   JsonBool(r.holds));
            first = false;
        }
        printf("], \"well_formed\": %s}\n", JsonBool(all));
        return all ? 0 : 1;
    }

    printf("release file          %s\n", path.c_str());
    printf("file length           %lld\n", static_cast<long long>(length));
    printf("image (nonzero head)  %d bytes\n", imageEnd);
    printf("DirectoryOffset       %d\n", DirectoryOffset);
    printf("DirectoryKeyDistance  %u\n", DirectoryKeyDistance);
    printf("EntryKeyStride        %u\n", EntryKeyStride);
    printf("directory total       %d\n\n", total);
    printf("entry  name          size        offset      key\n");
    for (int i = 1; i <= EntryCount; ++i)
        printf("%5d  %-12s  %10d  %10d  %02Xh\n", i,
               SlotName(dir + DirNamesField + NameSlotSize * (i - 1)).c_str(), DirSize(head.data(), i),
               DirOffset(head.data(), i), EntryKeyOf(head.data(), i));
    printf("\n");
    for (const auto& r : rules) printf("%-7s %s\n", r.holds ? "ok" : "FAILED", r.rule);
    return all ? 0 : 1;
}

int Extract(const std::string& path, const std::string& folder) {
    std::vector<uint8_t> head;
    int64_t length = 0;
    std::string error;
    if (!ReadHead(path, head, length, error)) return Fail(error);
    for (int i = 1; i <= EntryCount; ++i) {
        int64_t size = DirSize(head.data(), i), offset = DirOffset(head.data(), i);
        if (size < 0 || offset < HeadLength || offset + size > length)
            return Fail("entry " + std::to_string(i) + " (" + PlainName(i) +
                        ") lies outside the file: offset " + std::to_string(offset) + ", size " +
                        std::to_string(size));
    }
    if (!MakeFolder(folder, error)) return Fail(error);
    int fd;
    if (!OpenInput(path, fd, error)) return Fail(error);
    std::vector<uint8_t> chunk(1 << 16);
    for (int i = 1; i <= EntryCount && error.empty(); ++i) {
        const uint8_t key = EntryKeyOf(head.data(), i);
        AtomicFile out;
        if (!out.Open(folder + "/" + PlainName(i), error)) break;
        int64_t at = DirOffset(head.data(), i), left = DirSize(head.data(), i);
        while (left > 0 && error.empty()) {
            size_t want = left < static_cast<int64_t>(chunk.size()) ? static_cast<size_t>(left) : chunk.size();
            ssize_t n = pread(fd, chunk.data(), want, at);
            if (n <= 0) {
                error = "cannot read " + path;
                break;
            }
            for (ssize_t k = 0; k < n; ++k) chunk[k] ^= key;
            out.Write(chunk.data(), static_cast<size_t>(n), error);
            at += n;
            left -= n;
        }
        if (error.empty()) out.Commit(0644, error);
    }
    close(fd);
    return error.empty() ? 0 : Fail(error);
}

// The CRC-32 of ZIP and gzip (reflected, polynomial EDB88320h).
uint32_t Crc32(uint32_t crc, const uint8_t* p, size_t n) {
    static uint32_t table[256];
    if (!table[1])
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
    crc = ~crc;
    while (n--) crc = table[(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

// The first rule of the layout that the directory breaks, in words; empty when it holds.
std::string LayoutFault(const uint8_t* head, int64_t length) {
    const int32_t total = GetLong(head + DirectoryOffset + DirTotalField);
    if (total != length)
        return "its directory gives a total of " + std::to_string(total) + " bytes, the file has " +
               std::to_string(length);
    int64_t at = HeadLength;
    for (int i = 1; i <= EntryCount; ++i) {
        const std::string entry = "entry " + std::to_string(i) + " (" + PlainName(i) + ")";
        if (DirOffset(head, i) != at)
            return entry + " starts at " + std::to_string(DirOffset(head, i)) + ", not at " +
                   std::to_string(at) + (i == 1 ? ", the end of the head" : ", where the one before ends");
        if (DirSize(head, i) < 0) return entry + " has a negative size";
        at += DirSize(head, i);
    }
    if (at != total)
        return "the last entry ends at " + std::to_string(at) + ", not at the total " + std::to_string(total);
    return "";
}

// Why the installer refuses the release, in more words than its own line.
std::string RefusalReason(const std::string& path, ReleaseVerdict verdict) {
    std::vector<uint8_t> head;
    int64_t length = 0;
    std::string error;
    switch (verdict) {
    case ReleaseVerdict::Valid: return "";
    case ReleaseVerdict::NotShortName: return "DOS gives a program only 8.3 names: rename it (e.g. VE170DO.EXE)";
    case ReleaseVerdict::Unopenable: return "the installer opens it for reading and writing, and cannot";
    default: break;
    }
    if (!ReadHead(path, head, length, error)) return error;
    const std::string fault = LayoutFault(head.data(), length);
    return fault.empty() ? "the installer cannot find it by a directory search" : fault;
}

std::string DosDate(bool iso) {
    char text[32];
    snprintf(text, sizeof text, "%04d-%02d-%02d%c%02d:%02d:%02d", 1980 + (ReleaseDateWord >> 9),
             (ReleaseDateWord >> 5) & 15, ReleaseDateWord & 31, iso ? 'T' : ' ', ReleaseTimeWord >> 11,
             (ReleaseTimeWord >> 5) & 63, (ReleaseTimeWord & 31) * 2);
    return text;
}

struct Listed {
    int entry;
    std::string name;
    int32_t size;
    uint32_t crc;
};

// Every entry as the installer writes it: its name, its size and the CRC-32 of its bytes.
bool ListEntries(const std::string& path, std::vector<Listed>& out, std::string& error) {
    std::vector<uint8_t> head;
    int64_t length = 0;
    if (!ReadHead(path, head, length, error)) return false;
    int fd;
    if (!OpenInput(path, fd, error)) return false;
    std::vector<uint8_t> chunk(1 << 16);
    for (int i = 1; i <= EntryCount && error.empty(); ++i) {
        const uint8_t key = EntryKeyOf(head.data(), i);
        Listed item = {i, PlainName(i), DirSize(head.data(), i), 0};
        int64_t at = DirOffset(head.data(), i), left = item.size;
        while (left > 0) {
            size_t want = left < static_cast<int64_t>(chunk.size()) ? static_cast<size_t>(left) : chunk.size();
            ssize_t n = pread(fd, chunk.data(), want, at);
            if (n <= 0) {
                error = "cannot read " + path;
                break;
            }
            for (ssize_t k = 0; k < n; ++k) chunk[k] ^= key;
            item.crc = Crc32(item.crc, chunk.data(), static_cast<size_t>(n));
            at += n;
            left -= n;
        }
        out.push_back(item);
    }
    close(fd);
    return error.empty();
}

// One check's result as JSON: the installer's line and the reason for a refusal.
std::string JsonVerdict(const std::string& path, bool holds, const std::string& line,
                        const std::string& reason) {
    return "\"path\": " + JsonString(path) + ", \"ok\": " + JsonBool(holds) + ", \"line\": " +
           JsonString(line) + ", \"reason\": " + JsonString(reason);
}

int List(const std::string& path, bool json) {
    std::string line, error;
    const ReleaseVerdict verdict = CheckReleaseAsInstaller(path, line);
    std::vector<Listed> entries;
    std::string reason = RefusalReason(path, verdict);
    if (verdict == ReleaseVerdict::Valid && !ListEntries(path, entries, error)) reason = error;
    const bool listed = reason.empty();
    if (!listed) entries.clear();
    int64_t sum = 0;
    for (const Listed& e : entries) sum += e.size;
    if (json) {
        printf("{%s, \"entries\": [", JsonVerdict(path, listed, line, reason).c_str());
        for (const Listed& e : entries)
            printf("%s{\"entry\": %d, \"name\": %s, \"size\": %d, \"date\": %s, \"crc32\": \"%08x\"}",
                   e.entry > 1 ? ", " : "", e.entry, JsonString(e.name).c_str(), e.size,
                   JsonString(DosDate(true)).c_str(), e.crc);
        printf("], \"total_size\": %lld}\n", static_cast<long long>(sum));
    } else if (listed) {
        printf("      Size  Date and time        CRC-32    Name\n");
        printf("----------  -------------------  --------  ------------\n");
        for (const Listed& e : entries)
            printf("%10d  %s  %08x  %s\n", e.size, DosDate(false).c_str(), e.crc, e.name.c_str());
        printf("----------                                 ------------\n");
        printf("%10lld                                 %d files\n", static_cast<long long>(sum), EntryCount);
    }
    if (listed) return 0;
    fprintf(stderr, "vtpack: %s: %s%s%s\n", path.c_str(), line.c_str(), line.empty() ? "" : ": ", reason.c_str());
    return 1;
}

int Check(const std::string& release, const std::string& named, bool json) {
    std::string line;
    const ReleaseVerdict verdict = CheckReleaseAsInstaller(release, line);
    const std::string reason = RefusalReason(release, verdict);
    const bool valid = verdict == ReleaseVerdict::Valid;
    const std::string archive = named.empty() ? ArchiveBeside(release) : named;
    const bool passes = !archive.empty() && ArchivePassesAsInstaller(archive);
    const std::string failed = "The release has FAILED the integrity test";
    struct stat st;
    const std::string archiveReason =
        passes || archive.empty()          ? ""
        : stat(archive.c_str(), &st) != 0  ? std::string("cannot be read: ") + strerror(errno)
        : !S_ISREG(st.st_mode)             ? "is " + KindOf(st.st_mode) + ", not a file"
                                           : "its integrity stamp does not match its bytes (vtstamp verify shows the lanes)";
    if (json) {
        printf("{\"release\": {%s}, \"archive\": ", JsonVerdict(release, valid, line, reason).c_str());
        if (archive.empty()) printf("null");
        else printf("{%s, \"beside\": %s}", JsonVerdict(archive, passes, passes ? "" : failed, archiveReason).c_str(),
                    JsonBool(named.empty()));
        printf(", \"ok\": %s}\n", JsonBool(valid && (archive.empty() || passes)));
    } else {
        printf("release  %s  %s\n", release.c_str(), valid ? "valid" : line.c_str());
        if (!archive.empty())
            printf("archive  %s  %s\n", archive.c_str(), passes ? "passes the integrity test" : "FAILED the integrity test");
    }
    if (!valid) fprintf(stderr, "vtpack: %s: %s: %s\n", release.c_str(), line.c_str(), reason.c_str());
    if (!archive.empty() && !passes)
        fprintf(stderr, "vtpack: %s: %s: %s\n", archive.c_str(), failed.c_str(), archiveReason.c_str());
    return valid && (archive.empty() || passes) ? 0 : 1;
}

void Usage(FILE* to) {
    fprintf(to,
            "usage: vtpack pack IMAGE OUT FILE1 ... FILE%d\n"
            "       vtpack inspect [--json] RELEASE\n"
            "       vtpack extract RELEASE DIR\n"
            "       vtpack names\n"
            "       vtpack list [--json] RELEASE\n"
            "       vtpack check [--json] RELEASE [ARCHIVE]\n"
            "Builds a release file from the installer image and the package files, and\n"
            "reads one back. FILE1 ... FILE%d are the package files in entry order (see\n"
            "'vtpack names'). inspect prints the directory and checks its layout (exit 0\n"
            "when well-formed). list prints each file the installer would write: size,\n"
            "date, CRC-32 and name, in entry order. check runs the installer's own checks\n"
            "of the release file and of the archive's integrity stamp (the archive named,\n"
            "or VE170DO.ZIP beside the release): exit 0 when they hold, 1 with the reason\n"
            "on standard error otherwise. --json prints one JSON object (see vtpack(1)).\n"
            "  --help     print this help and exit\n"
            "  --version  print the version and exit\n",
            EntryCount, EntryCount);
}

// Each command with the count of operands it takes, and whether it has a JSON form.
struct Command {
    const char* name;
    int least, most;
    bool json;
};
const Command Commands[] = {
    {"pack", 2 + EntryCount, 2 + EntryCount, false},
    {"inspect", 1, 1, true},
    {"extract", 2, 2, false},
    {"names", 0, 0, false},
    {"list", 1, 1, true},
    {"check", 1, 2, true},
};

}  // namespace

int main(int argc, char** argv) {
    static const char* const flags[] = {"--json", nullptr};
    const CliTool tool = {"vtpack", Usage, flags, 0};
    unsigned given = 0;
    const int operands = CliParse(&tool, argc, argv, &given) - 1;
    if (operands < 0) return CliMisuse("vtpack", "missing command");
    const std::string command = argv[1];
    const Command* c = nullptr;
    for (const Command& each : Commands)
        if (command == each.name) c = &each;
    if (!c) return CliMisuse("vtpack", "unknown command '%s'", argv[1]);
    const bool json = given & 1;
    if (json && !c->json) return CliMisuse("vtpack", "%s has no --json form", c->name);
    if (command == "pack" && operands != c->least)
        return CliMisuse("vtpack", "pack needs IMAGE, OUT and exactly %d package files", EntryCount);
    if (operands < c->least) return CliMisuse("vtpack", "%s: missing operand", c->name);
    if (operands > c->most) return CliMisuse("vtpack", "%s: extra operand '%s'", c->name, argv[2 + c->most]);
    char** args = argv + 2;
    if (command == "pack") return Pack(args[0], args[1], args + 2);
    if (command == "inspect") return Inspect(args[0], json);
    if (command == "extract") return Extract(args[0], args[1]);
    if (command == "list") return List(args[0], json);
    if (command == "check") return Check(args[0], operands == 2 ? args[1] : "", json);
    for (int i = 1; i <= EntryCount; ++i) printf("%s\n", PlainName(i).c_str());
    return 0;
}
