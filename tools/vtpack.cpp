// vtpack: builds a release file from the installer image and the eighteen
// package files, takes one apart again, lists it and checks it with its
// archive as the installer does.
//
//   vtpack pack IMAGE OUT FILE1 ... FILE18
//   vtpack list [--json] RELEASE
//   vtpack check [--json] RELEASE [ARCHIVE]
//   vtpack inspect [--json] FILE
//   vtpack extract FILE DIR
//   vtpack names
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/host/attributes.h"
#include "platform/host/drives.h"
#include "release/directory.h"
#include "release/stamp.h"
#include "tools/cli.h"
#include "tools/json.h"
#include "tools/toolfile.h"
#include "tools/toolhead.h"
#include "tools/toollanes.h"

namespace {

// Returns 1 so that a caller can end with "return Fail(...)" and hand main its exit status.
int Fail(const std::string& message) {
    fprintf(stderr, "vtpack: %s\n", Shown(message).c_str());
    return 1;
}

// A slot is a length byte followed by the characters. A length of 0 gives an empty name, and a
// byte outside printable ASCII becomes '?', so a damaged directory cannot send control codes to
// the terminal.
std::string SlotName(const uint8_t* slot) {
    uint8_t length = slot[0];
    // The characters have only slot[1] to slot[NameSlotSize - 1], so a length equal to
    // NameSlotSize would already read past the slot.
    if (length >= NameSlotSize) return "<length " + std::to_string(length) + ">";
    std::string name;
    for (int i = 1; i <= length; ++i)
        name += (slot[i] >= 0x20 && slot[i] < 0x7F) ? static_cast<char>(slot[i]) : '?';
    return name;
}

// Entries count from 1, the table from 0; entry 0 would index before the table.
std::string PlainName(int entry) { return SlotName(PayloadNames[entry - 1]); }

// The name slot the directory holds for the entry.
std::string DirectoryName(int entry) {
    // The bytes come from the tools' head buffer, so ReadHead must have filled and unscrambled it
    // first.
    uint8_t slot[NameSlotSize];
    for (uint8_t i = 0; i < NameSlotSize; ++i) slot[i] = EntryNameByte(static_cast<uint8_t>(entry), i);
    return SlotName(slot);
}

// Compares whole slots, the bytes after the name's end included, so two slots that print alike can
// still count as different.
bool NamesAreTheInstallers() {
    for (uint8_t entry = 1; entry <= EntryCount; ++entry)
        for (uint8_t i = 0; i < NameSlotSize; ++i)
            if (EntryNameByte(entry, i) != PayloadNames[entry - 1][i]) return false;
    return true;
}

// The installer's reason for refusing the directory, as the tools word it.
std::string Reason(DirectoryFault fault) {
    // These three faults concern one entry. Its number is read from FaultEntry at the time of the
    // call, so word the reason before running another check.
    if (fault == FaultOffset || fault == FaultSize || fault == FaultPastTotal)
        return "entry " + std::to_string(FaultEntry) + " (" + PlainName(FaultEntry) + ") " + FaultReason[fault];
    return FaultReason[fault];
}

// An entry whose key byte is 00h is XORed with nothing: it lies in the
// release file as it is.
void WarnUnkeyedEntries(size_t imageSize) {
    // Needs the image already copied into the head buffer, because the keys are bytes of the head.
    for (uint8_t i = 1; i <= EntryCount; ++i) {
        if (EntryKey(i) != 0) continue;
        // A key offset past the image's end lands in the zeros Pack laid down; one inside it means
        // the image itself has a zero there. The message tells the two apart.
        const int at = EntryKeyAt(i);
        fprintf(stderr,
                "vtpack: warning: entry %d (%s) is stored in the clear: its key byte (offset %d) "
                "is 00h, %s\n",
                i, PlainName(i).c_str(), at,
                static_cast<size_t>(at) < imageSize ? "in the image" : "past the end of the image");
    }
}

// One package file while Pack works on it. An fd of -1 means not opened, which CloseAll relies on
// when opening stops halfway.
struct Payload {
    std::string path;
    int fd = -1;
    int64_t size = 0;
};

// The fd fields keep their old numbers afterwards, so call this once on each way out; a second
// call would close numbers that may by then belong to other files.
void CloseAll(std::vector<Payload>& files) {
    for (Payload& f : files)
        if (f.fd >= 0) close(f.fd);
}

// Measures the files, builds and checks the head, then copies the data in entry order. The output
// is committed only after the last byte is written, and each failure returns before that. The
// caller must pass EntryCount paths in names; main has counted them.
int Pack(const std::string& imagePath, const std::string& outPath, char** names) {
    std::vector<uint8_t> image;
    std::string error;
    if (!ReadWholeFile(imagePath, image, error)) return Fail("installer image: " + error);
    // The comparison is >=, so the largest image accepted has DirectoryOffset - 1 bytes and at
    // least one zero byte separates it from the directory. It also keeps the memcpy below off the
    // directory.
    if (image.size() >= static_cast<size_t>(DirectoryOffset))
        return Fail("installer image " + imagePath + " is " + std::to_string(image.size()) +
                    " bytes; it must end before byte " + std::to_string(DirectoryOffset) +
                    ", where the release directory starts");

    std::vector<Payload> files(EntryCount);
    // The payload follows the head, so the release's length is HeadLength plus the sizes. The sum
    // has 64 bits so that it cannot wrap before it is compared with INT32_MAX.
    int64_t total = HeadLength;
    for (int i = 0; i < EntryCount; ++i) {
        Payload& f = files[i];
        f.path = names[i];
        struct stat st;
        // The descriptors stay open until the data is copied, so the file measured here is the
        // file read later, even if its path is given to another file meanwhile.
        if (!OpenInput(f.path, f.fd, error) || fstat(f.fd, &st) != 0) {
            CloseAll(files);
            return Fail("payload file for entry " + std::to_string(i + 1) + " (" + PlainName(i + 1) +
                        "): " + error);
        }
        f.size = st.st_size;
        total += f.size;
    }
    // Once this holds, each single size fits 32 bits as well, and the narrowing casts below lose
    // nothing.
    if (total > INT32_MAX) {
        CloseAll(files);
        return Fail("release would be " + std::to_string(total) +
                    " bytes; its length must fit a signed 32-bit number");
    }
    if (!MayReplace(outPath, error)) {
        CloseAll(files);
        return Fail(error);
    }

    uint8_t* head = ToolHead();
    // The gap between the image and the directory goes into the release too, so it must be zero
    // and not whatever the shared buffer held.
    memset(head, 0, HeadLength);
    memcpy(head, image.data(), image.size());
    WarnUnkeyedEntries(image.size());
    int32_t sizes[EntryCount];
    for (int i = 0; i < EntryCount; ++i) sizes[i] = static_cast<int32_t>(files[i].size);
    WriteDirectory(sizes);
    // The check reads the plain directory, so it has to come after WriteDirectory and before the
    // scrambling.
    const DirectoryFault fault = CheckDirectory(static_cast<int32_t>(total));
    if (fault != DirectorySound) {   // the installer would refuse what was written
        CloseAll(files);
        return Fail("the directory written does not hold: " + Reason(fault));
    }
    UnscrambleDirectory();   // scrambles: the XOR is its own inverse

    AtomicFile out;
    if (!out.Open(outPath, error) || !out.Write(head, HeadLength, error)) {
        CloseAll(files);
        return Fail(error);
    }
    std::vector<uint8_t> chunk(1 << 16);
    for (int i = 0; i < EntryCount; ++i) {
        // One key byte serves the whole entry. With key 5Ah a byte 4Dh is stored as 17h, and
        // XORing 17h with 5Ah gives 4Dh back.
        const uint8_t key = EntryKey(static_cast<uint8_t>(i + 1));
        int64_t copied = 0;
        // Short reads do no harm: the XOR does not depend on a byte's position, so the chunks may
        // be cut anywhere.
        for (;;) {
            ssize_t n = read(files[i].fd, chunk.data(), chunk.size());
            // A signal arrived before any byte was read; nothing is lost by asking again.
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                error = "cannot read payload file " + files[i].path + ": " + strerror(errno);
                break;
            }
            if (n == 0) break;
            for (ssize_t k = 0; k < n; ++k) chunk[k] ^= key;
            // This leaves only the inner loop. The failure travels in error, which is tested
            // below.
            if (!out.Write(chunk.data(), static_cast<size_t>(n), error)) break;
            copied += n;
        }
        // The directory is already written with the measured sizes. If a file measured at 1000
        // bytes gave 1001, each later entry would lie one byte past its offset. An earlier error
        // is kept, as it names the real cause.
        if (error.empty() && copied != files[i].size)
            error = "payload file " + files[i].path + " changed size while it was packed";
        if (!error.empty()) {
            CloseAll(files);
            return Fail(error);
        }
    }
    CloseAll(files);
    // The owner's write bit matters besides the execute bits: ReleaseHolds opens the release for
    // reading and writing, as the installer does.
    if (!out.Commit(0755, error)) return Fail(error);
    return 0;
}

// The head (directory unscrambled) into the tools' head buffer, and the
// file's length; false when the file is too short to hold a directory.
bool ReadHead(const std::string& path, int64_t& length, std::string& error) {
    int fd;
    struct stat st;
    if (!OpenInput(path, fd, error)) return false;
    if (fstat(fd, &st) != 0) {
        error = "cannot open " + path + ": " + strerror(errno);
        close(fd);
        return false;
    }
    // Set before the head is read, so the message for a short file can give the length.
    length = st.st_size;
    // There is one head buffer for the whole tool. Each call replaces the directory that
    // EntrySize, EntryOffset and EntryKey read afterwards.
    uint8_t* head = ToolHead();
    memset(head, 0, HeadLength);
    ssize_t n = pread(fd, head, HeadLength, 0);
    close(fd);
    if (n != HeadLength) {
        error = path + " is " + std::to_string(length) + " bytes: " + FaultReason[FaultShortFile];
        return false;
    }
    // Must run exactly once for each head read: a second run would scramble the directory again.
    UnscrambleDirectory();
    return true;
}

// A length past 2 GB reads negative in 32 signed bits, as DOS's directory entry gives it.
DirectoryFault Check(int64_t length) { return CheckDirectory(static_cast<int32_t>(static_cast<uint32_t>(length))); }

// Prints the directory even when the rule fails, so that a refused release can be studied; the
// exit status still tells. Only a head that cannot be read ends it without a listing.
int Inspect(const std::string& path, bool json) {
    int64_t length = 0;
    std::string error;
    if (!ReadHead(path, length, error)) return Fail(error);
    const uint8_t* head = ToolHead();
    // The image's length is not stored, so it is estimated by walking back over zeros from the
    // directory. An image that itself ends in two zero bytes shows two bytes short, and an
    // all-zero head gives 0.
    int imageEnd = DirectoryOffset;
    while (imageEnd > 0 && head[imageEnd - 1] == 0) --imageEnd;
    const DirectoryFault fault = Check(length);
    const std::string reason = fault == DirectorySound ? "" : Reason(fault);

    if (json) {
        // The casts to long long make the arguments match %lld on platforms where int64_t is a
        // plain long.
        printf("{\"release\": %s, \"length\": %lld, \"image_bytes\": %d, \"directory_offset\": %d, "
               "\"directory_key_distance\": %u, \"entry_key_stride\": %u, \"directory_total\": %d, "
               "\"entries\": [",
               JsonString(path).c_str(), static_cast<long long>(length), imageEnd, DirectoryOffset,
               DirectoryKeyDistance, EntryKeyStride, DirectoryTotal());
        // The names are those stored in the directory, not PayloadNames, so a foreign name shows
        // up here.
        for (uint8_t i = 1; i <= EntryCount; ++i)
            printf("%s{\"entry\": %d, \"name\": %s, \"size\": %d, \"offset\": %d, \"key\": %u}",
                   i > 1 ? ", " : "", i, JsonString(DirectoryName(i)).c_str(), EntrySize(i),
                   EntryOffset(i), EntryKey(i));
        printf("], \"installer_names\": %s, \"well_formed\": %s, \"reason\": %s}\n",
               JsonBool(NamesAreTheInstallers()), JsonBool(fault == DirectorySound), JsonString(reason).c_str());
        return fault == DirectorySound ? 0 : 1;
    }

    printf("release file          %s\n", path.c_str());
    printf("file length           %lld\n", static_cast<long long>(length));
    printf("image (nonzero head)  %d bytes\n", imageEnd);
    printf("DirectoryOffset       %d\n", DirectoryOffset);
    printf("DirectoryKeyDistance  %u\n", DirectoryKeyDistance);
    printf("EntryKeyStride        %u\n", EntryKeyStride);
    printf("directory total       %d\n\n", DirectoryTotal());
    printf("entry  name          size        offset      key\n");
    for (uint8_t i = 1; i <= EntryCount; ++i)
        printf("%5d  %-12s  %10d  %10d  %02Xh\n", i, DirectoryName(i).c_str(), EntrySize(i),
               EntryOffset(i), EntryKey(i));
    printf("\n");
    // The installer takes the names from its own table, not from the directory.
    if (!NamesAreTheInstallers())
        printf("note    the names are not the installer's PayloadNames; it installs under its own\n");
    if (fault != DirectorySound) {
        printf("FAILED  %s\n", reason.c_str());
        return 1;
    }
    printf("ok      the installer's rule holds: entries back to back from the head to the total, the file's length\n");
    return 0;
}

// Files are written under PayloadNames, as the installer does, so the names in the directory have
// no say in where the output goes. If a later entry fails, the files already committed stay in the
// folder.
int Extract(const std::string& path, const std::string& folder) {
    int64_t length = 0;
    std::string error;
    if (!ReadHead(path, length, error)) return Fail(error);
    const DirectoryFault fault = Check(length);
    // This comes before the folder is made, so a refused release leaves nothing behind, and before
    // the offsets and sizes are used for reading.
    if (fault != DirectorySound) return Fail(path + ": the installer refuses it: " + Reason(fault));
    if (!MakeFolder(folder, error)) return Fail(error);
    int fd;
    // ReadHead has closed its own descriptor, so the file is opened again for the data.
    if (!OpenInput(path, fd, error)) return Fail(error);
    std::vector<uint8_t> chunk(1 << 16);
    for (uint8_t i = 1; i <= EntryCount && error.empty(); ++i) {
        const uint8_t key = EntryKey(i);
        AtomicFile out;
        if (!out.Open(folder + "/" + PlainName(i), error)) break;
        int64_t at = EntryOffset(i), left = EntrySize(i);
        // An entry of size 0 skips this loop and still becomes an empty file through the commit
        // below.
        while (left > 0 && error.empty()) {
            size_t want = left < static_cast<int64_t>(chunk.size()) ? static_cast<size_t>(left) : chunk.size();
            ssize_t n = pread(fd, chunk.data(), want, at);
            // A return of 0 with bytes still due means the file has become shorter since the
            // check. It must count as an error, or the loop would never end.
            if (n <= 0) {
                error = "cannot read " + path;
                break;
            }
            for (ssize_t k = 0; k < n; ++k) chunk[k] ^= key;
            // The result is not looked at because the loop condition tests error.
            out.Write(chunk.data(), static_cast<size_t>(n), error);
            at += n;
            left -= n;
        }
        // Only a complete file is committed. A failed commit fills error, which also ends the
        // outer loop.
        if (error.empty()) out.Commit(0644, error);
    }
    close(fd);
    return error.empty() ? 0 : Fail(error);
}

// The CRC-32 of ZIP and gzip (reflected, polynomial EDB88320h).
uint32_t Crc32(uint32_t crc, const uint8_t* p, size_t n) {
    static uint32_t table[256];
    // The table is built on first use. Slot 0 is zero even when built, so slot 1, which becomes
    // 77073096h, serves as the sign that it is done.
    if (!table[1])
        for (uint32_t i = 0; i < 256; ++i) {
            uint32_t c = i;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
    // This complement undoes the one made on return, so a sum can be carried from chunk to chunk:
    // start with 0 and pass each result to the next call. The nine characters 123456789 give
    // CBF43926h however they are split.
    crc = ~crc;
    while (n--) crc = table[(crc ^ *p++) & 0xFF] ^ (crc >> 8);
    return ~crc;
}

std::string BaseName(const std::string& path) {
    // A path that ends in a slash gives an empty name.
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What the installer makes of its release file at start-up, with its own
// reader: the line it writes for a refusal ("" when it goes on) and why.
bool ReleaseHolds(const std::string& path, std::string& line, std::string& reason) {
    // The tests run in a fixed order and the first to fail sets both strings. On success the head
    // buffer holds the unscrambled directory, which List goes on to use.
    line = reason = "";
    struct stat st;
    const std::string name = BaseName(path);
    if (!IsShortName(name.c_str())) {
        line = "The release file \"" + name + "\" needs a DOS 8.3 name";
        reason = "DOS gives a program only 8.3 names: rename it (e.g. VE170DO.EXE)";
        return false;
    }
    // The installer opens its own file for reading and writing.
    int fd = open(path.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    // O_NONBLOCK keeps the open from waiting on a device or pipe, which the S_ISREG test then
    // turns away.
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        line = "Unable to open release file";
        reason = fd < 0 ? std::string("cannot be opened for reading and writing: ") + strerror(errno)
                        : "is not a file";
        if (fd >= 0) close(fd);
        return false;
    }
    // The descriptor only proved that the file can be opened for writing; ReadHead opens its own.
    // The stat data is kept for the attribute test below.
    close(fd);
    int64_t length = 0;
    if (!ReadHead(path, length, reason)) {
        line = "Release file empty";
        return false;
    }
    // Set ahead for the two tests that share this line, and cleared again once both have passed.
    line = "Release file invalid";
    // A hidden or system file is not found by the installer's directory search.
    if (DosAttrOf(path.c_str(), st) & (AttrHidden | AttrSystem)) {
        reason = "it is hidden or system: the installer's directory search does not find it";
        return false;
    }
    const DirectoryFault fault = Check(length);
    if (fault != DirectorySound) {
        reason = Reason(fault);
        return false;
    }
    line = "";
    return true;
}

// The integrity test of the archive as the installer runs it: the lanes over
// the bytes the stamp covers, against the stamp's figures.
bool ArchiveHolds(const std::string& path, std::string& reason) {
    std::vector<uint8_t> data;
    if (!ReadWholeFile(path, data, reason)) return false;
    const int64_t size = static_cast<int64_t>(data.size());
    // A shorter file would put the stamp's pointer before the start of the data, and a longer one
    // would not survive the cast to 32 bits.
    if (size < StampDistance || size > INT32_MAX) {
        reason = "it is " + std::to_string(size) + " bytes; no stamp can be read";
        return false;
    }
    const uint8_t* stamp = data.data() + size - StampDistance;
    // The stamp itself takes part in working out how many bytes are covered, so it is located
    // first.
    const Lanes lanes = ComputeLanes(data, StampCovered(stamp, static_cast<int32_t>(size)));
    for (uint8_t k = 0; k < LaneCount; ++k)
        if (StampLane(stamp, k) != lanes.value[k]) {
            reason = "its integrity stamp does not match its bytes (vtstamp verify shows the lanes)";
            return false;
        }
    return true;
}

// VE170DO.ZIP beside the release, in any case, as DOS finds it; "" when none.
std::string ArchiveBeside(const std::string& release) {
    // For "REL/VE170DO.EXE" the folder is "REL" and the prefix "REL/"; for "/VE170DO.EXE" both are
    // "/"; for a bare name they are "." and "", so the result has no "./" in front.
    const size_t slash = release.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : release.substr(0, slash == 0 ? 1 : slash);
    const std::string prefix = slash == std::string::npos ? "" : release.substr(0, slash + 1);
    // The first eight characters of ReleaseFileName take in the dot. The name of the release
    // passed in plays no part, so a renamed release still looks for the same archive.
    const std::string want = std::string(ReleaseFileName).substr(0, 8) + "ZIP";
    std::string found;
    if (DIR* d = opendir(folder.c_str())) {
        // The first match in any case is kept until the exact spelling turns up, which replaces it
        // and is not replaced again. This makes VE170DO.ZIP win over ve170do.zip in whatever order
        // the folder lists them.
        while (dirent* e = readdir(d))
            if (SameNameIgnoringCase(e->d_name, want.c_str()) && (found.empty() || want == e->d_name))
                found = prefix + e->d_name;
        closedir(d);
    }
    return found;
}

// Unpacks DOS date and time words: years since 1980 in the top seven bits, then month and day;
// hours, minutes and two-second units. Date word 1E21h gives 15, 1 and 1, hence 1995-01-01. All
// entries share this one date.
std::string DosDate(bool iso) {
    char text[32];
    snprintf(text, sizeof text, "%04d-%02d-%02d%c%02d:%02d:%02d", 1980 + (ReleaseDateWord >> 9),
             (ReleaseDateWord >> 5) & 15, ReleaseDateWord & 31, iso ? 'T' : ' ', ReleaseTimeWord >> 11,
             (ReleaseTimeWord >> 5) & 63, (ReleaseTimeWord & 31) * 2);
    return text;
}

// The CRC-32 of each entry's bytes as the installer writes them; the head
// has been read.
bool EntryCrcs(const std::string& path, uint32_t crcs[EntryCount], std::string& error) {
    // When a read fails, the slots of the later entries are left unset, so the array may be used
    // only after a return of true.
    int fd;
    if (!OpenInput(path, fd, error)) return false;
    std::vector<uint8_t> chunk(1 << 16);
    for (uint8_t i = 1; i <= EntryCount && error.empty(); ++i) {
        // An entry of size 0 keeps this value, which is the CRC-32 of no bytes.
        uint32_t crc = 0;
        int64_t at = EntryOffset(i), left = EntrySize(i);
        while (left > 0) {
            size_t want = left < static_cast<int64_t>(chunk.size()) ? static_cast<size_t>(left) : chunk.size();
            ssize_t n = pread(fd, chunk.data(), want, at);
            if (n <= 0) {
                error = "cannot read " + path;
                break;
            }
            // The key is taken off before the sum is made, so the figure matches the extracted
            // file and not the bytes stored in the release.
            for (ssize_t k = 0; k < n; ++k) chunk[k] ^= EntryKey(i);
            crc = Crc32(crc, chunk.data(), static_cast<size_t>(n));
            at += n;
            left -= n;
        }
        crcs[i - 1] = crc;
    }
    close(fd);
    return error.empty();
}

// Gives the members without the surrounding braces, so that List can add its entries and
// CheckRelease its "beside" to the same object.
std::string JsonVerdict(const std::string& path, bool holds, const std::string& line,
                        const std::string& reason) {
    return "\"path\": " + JsonString(path) + ", \"ok\": " + JsonBool(holds) + ", \"line\": " +
           JsonString(line) + ", \"reason\": " + JsonString(reason);
}

int List(const std::string& path, bool json) {
    std::string line, reason;
    uint32_t crcs[EntryCount];
    // The order matters: ReleaseHolds loads and checks the directory that EntryCrcs reads. If only
    // the second fails, line stays empty and reason alone explains it.
    bool listed = ReleaseHolds(path, line, reason) && EntryCrcs(path, crcs, reason);
    int64_t sum = 0;
    // With listed false, neither this loop nor the JSON one below runs, so a refused release
    // reports a total of 0 and no entries.
    for (uint8_t i = 1; listed && i <= EntryCount; ++i) sum += EntrySize(i);
    if (json) {
        printf("{%s, \"entries\": [", JsonVerdict(path, listed, line, reason).c_str());
        for (uint8_t i = 1; listed && i <= EntryCount; ++i)
            printf("%s{\"entry\": %d, \"name\": %s, \"size\": %d, \"date\": %s, \"crc32\": \"%08x\"}",
                   i > 1 ? ", " : "", i, JsonString(PlainName(i)).c_str(), EntrySize(i),
                   JsonString(DosDate(true)).c_str(), crcs[i - 1]);
        printf("], \"total_size\": %lld}\n", static_cast<long long>(sum));
    } else if (listed) {
        printf("      Size  Date and time        CRC-32    Name\n");
        printf("----------  -------------------  --------  ------------\n");
        for (uint8_t i = 1; i <= EntryCount; ++i)
            printf("%10d  %s  %08x  %s\n", EntrySize(i), DosDate(false).c_str(), crcs[i - 1], PlainName(i).c_str());
        printf("----------                                 ------------\n");
        printf("%10lld                                 %d files\n", static_cast<long long>(sum), EntryCount);
    }
    if (listed) return 0;
    // Reached in JSON form as well, so the reason goes to standard error besides the object on
    // standard output.
    fprintf(stderr, "vtpack: %s: %s%s%s\n", path.c_str(), line.c_str(), line.empty() ? "" : ": ", reason.c_str());
    return 1;
}

// The archive is tested even when the release is refused, so one run reports both.
int CheckRelease(const std::string& release, const std::string& named, bool json) {
    std::string line, reason, archiveReason;
    const bool valid = ReleaseHolds(release, line, reason);
    // Finding no archive beside the release is not a failure. One named on the command line must
    // be readable and pass.
    const std::string archive = named.empty() ? ArchiveBeside(release) : named;
    const bool passes = !archive.empty() && ArchiveHolds(archive, archiveReason);
    const std::string failed = "The release has FAILED the integrity test";
    // The passes flag is also false when there is no archive, hence the separate test for an empty
    // path.
    const bool ok = valid && (archive.empty() || passes);
    if (json) {
        printf("{\"release\": {%s}, \"archive\": ", JsonVerdict(release, valid, line, reason).c_str());
        if (archive.empty()) printf("null");
        else printf("{%s, \"beside\": %s}", JsonVerdict(archive, passes, passes ? "" : failed, archiveReason).c_str(),
                    JsonBool(named.empty()));
        printf(", \"ok\": %s}\n", JsonBool(ok));
    } else {
        printf("release  %s  %s\n", release.c_str(), valid ? "valid" : line.c_str());
        if (!archive.empty())
            printf("archive  %s  %s\n", archive.c_str(), passes ? "passes the integrity test" : "FAILED the integrity test");
    }
    if (!valid) fprintf(stderr, "vtpack: %s: %s: %s\n", release.c_str(), line.c_str(), reason.c_str());
    if (!archive.empty() && !passes)
        fprintf(stderr, "vtpack: %s: %s: %s\n", archive.c_str(), failed.c_str(), archiveReason.c_str());
    return ok ? 0 : 1;
}

void Usage(FILE* to) {
    // The two %d in the text take the two EntryCount arguments at the end; keep them in step when
    // the wording changes.
    fprintf(to,
            "usage: vtpack pack IMAGE OUT FILE1 ... FILE%d\n"
            "       vtpack list [--json] RELEASE\n"
            "       vtpack check [--json] RELEASE [ARCHIVE]\n"
            "       vtpack inspect [--json] RELEASE\n"
            "       vtpack extract RELEASE DIR\n"
            "       vtpack names\n"
            "Builds a release file from the installer image and the package files, and\n"
            "reads one back. FILE1 ... FILE%d are the package files in entry order (see\n"
            "'vtpack names'). list prints each file the installer would write: size, date,\n"
            "CRC-32 and name, in entry order. check runs the installer's own checks of the\n"
            "release file and of the archive's integrity stamp (the archive named, or\n"
            "VE170DO.ZIP beside the release): exit 0 when they hold, 1 with the reason on\n"
            "standard error otherwise. inspect prints the directory and the installer's\n"
            "rule (exit 0 when it holds). --json prints one JSON object (see vtpack(1)).\n"
            "  --help     print this help and exit\n"
            "  --version  print the version and exit\n",
            EntryCount, EntryCount);
}

// Each command with the count of operands it takes, and whether it has a JSON form.
struct Command {
    const char* name;
    // Operands are counted without the command word. The two bounds are inclusive.
    int least, most;
    bool json;
};
// A command added here also needs its own branch in main, because whatever reaches main's end
// prints the names.
const Command Commands[] = {
    {"pack", 2 + EntryCount, 2 + EntryCount, false},
    {"list", 1, 1, true},
    {"check", 1, 2, true},
    {"inspect", 1, 1, true},
    {"extract", 2, 2, false},
    {"names", 0, 0, false},
};

}  // namespace

int main(int argc, char** argv) {
    static const char* const flags[] = {"--json", nullptr};
    const CliTool tool = {"vtpack", Usage, flags, 0};
    unsigned given = 0;
    // The count includes the command word, so 1 is taken off: "list A" leaves 1, and an empty
    // command line leaves -1.
    const int operands = CliParse(&tool, argc, argv, &given) - 1;
    if (operands < 0) return CliMisuse("vtpack", "missing command");
    const std::string command = argv[1];
    const Command* c = nullptr;
    for (const Command& each : Commands)
        if (command == each.name) c = &each;
    if (!c) return CliMisuse("vtpack", "unknown command '%s'", argv[1]);
    // Bit 0 stands for flags[0], so the order of that array matters.
    const bool json = given & 1;
    if (json && !c->json) return CliMisuse("vtpack", "%s has no --json form", c->name);
    // Tested before the general bounds, so that too few and too many files both get the message
    // with the exact number.
    if (command == "pack" && operands != c->least)
        return CliMisuse("vtpack", "pack needs IMAGE, OUT and exactly %d package files", EntryCount);
    if (operands < c->least) return CliMisuse("vtpack", "%s: missing operand", c->name);
    // argv[2] is the first operand, so argv[2 + most] is the first one too many: for "list A B",
    // most is 1 and argv[3] is B.
    if (operands > c->most) return CliMisuse("vtpack", "%s: extra operand '%s'", c->name, argv[2 + c->most]);
    char** args = argv + 2;
    if (command == "pack") return Pack(args[0], args[1], args + 2);
    if (command == "list") return List(args[0], json);
    // The empty string tells CheckRelease to look for the archive itself.
    if (command == "check") return CheckRelease(args[0], operands == 2 ? args[1] : "", json);
    if (command == "inspect") return Inspect(args[0], json);
    if (command == "extract") return Extract(args[0], args[1]);
    for (int i = 1; i <= EntryCount; ++i) printf("%s\n", PlainName(i).c_str());
    return 0;
}
