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
#include "tools/toolfile.h"

namespace {

static_assert(DirectoryKeyDistance >= DirectorySize && DirectoryKeyDistance <= DirectoryOffset,
              "every directory key byte must lie before the directory");
static_assert(EntryCount * EntryKeyStride - 1 < DirectoryOffset,
              "every entry key byte must lie before the directory");

int Fail(const std::string& message) {
    fprintf(stderr, "vtpack: %s\n", Shown(message).c_str());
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

int Inspect(const std::string& path) {
    std::vector<uint8_t> head;
    int64_t length = 0;
    std::string error;
    if (!ReadHead(path, head, length, error)) return Fail(error);
    const uint8_t* dir = head.data() + DirectoryOffset;
    const int32_t total = GetLong(dir + DirTotalField);

    int imageEnd = DirectoryOffset;
    while (imageEnd > 0 && head[imageEnd - 1] == 0) --imageEnd;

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
    printf("\n");
    for (const auto& r : rules) {
        printf("%-7s %s\n", r.holds ? "ok" : "FAILED", r.rule);
        all = all && r.holds;
    }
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

int Usage(FILE* to = stderr) {
    fprintf(to,
            "usage: vtpack pack IMAGE OUT FILE1 ... FILE%d\n"
            "       vtpack inspect FILE\n"
            "       vtpack extract FILE DIR\n"
            "       vtpack names\n"
            "FILE1 ... FILE%d are the package files in entry order (see 'vtpack names').\n",
            EntryCount, EntryCount);
    return to == stdout ? 0 : 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (AsksForHelp(argc, argv)) return Usage(stdout);
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    if (command == "pack" && argc == 4 + EntryCount) return Pack(argv[2], argv[3], argv + 4);
    if (command == "pack") {
        fprintf(stderr, "vtpack: pack needs IMAGE, OUT and exactly %d package files\n", EntryCount);
        return Usage();
    }
    if (command == "inspect" && argc == 3) return Inspect(argv[2]);
    if (command == "extract" && argc == 4) return Extract(argv[2], argv[3]);
    if (command == "names" && argc == 2) {
        for (int i = 1; i <= EntryCount; ++i) printf("%s\n", PlainName(i).c_str());
        return 0;
    }
    return Usage();
}
