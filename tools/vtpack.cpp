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

#include "release/directory.h"
#include "tools/toolfile.h"
#include "tools/toolhead.h"

namespace {

int Fail(const std::string& message) {
    fprintf(stderr, "vtpack: %s\n", Shown(message).c_str());
    return 1;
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

// The name slot the directory holds for the entry.
std::string DirectoryName(int entry) {
    uint8_t slot[NameSlotSize];
    for (uint8_t i = 0; i < NameSlotSize; ++i) slot[i] = EntryNameByte(static_cast<uint8_t>(entry), i);
    return SlotName(slot);
}

bool NamesAreTheInstallers() {
    for (uint8_t entry = 1; entry <= EntryCount; ++entry)
        for (uint8_t i = 0; i < NameSlotSize; ++i)
            if (EntryNameByte(entry, i) != PayloadNames[entry - 1][i]) return false;
    return true;
}

// The installer's reason for refusing the directory, as the tools word it.
std::string Reason(DirectoryFault fault) {
    if (fault == FaultOffset || fault == FaultSize || fault == FaultPastTotal)
        return "entry " + std::to_string(FaultEntry) + " (" + PlainName(FaultEntry) + ") " + FaultReason[fault];
    return FaultReason[fault];
}

// An entry whose key byte is 00h is XORed with nothing: it lies in the
// release file as it is.
void WarnUnkeyedEntries(size_t imageSize) {
    for (uint8_t i = 1; i <= EntryCount; ++i) {
        if (EntryKey(i) != 0) continue;
        const int at = EntryKeyAt(i);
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

    uint8_t* head = ToolHead();
    memset(head, 0, HeadLength);
    memcpy(head, image.data(), image.size());
    WarnUnkeyedEntries(image.size());
    int32_t sizes[EntryCount];
    for (int i = 0; i < EntryCount; ++i) sizes[i] = static_cast<int32_t>(files[i].size);
    WriteDirectory(sizes);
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
        const uint8_t key = EntryKey(static_cast<uint8_t>(i + 1));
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
    length = st.st_size;
    uint8_t* head = ToolHead();
    memset(head, 0, HeadLength);
    ssize_t n = pread(fd, head, HeadLength, 0);
    close(fd);
    if (n != HeadLength) {
        error = path + " is " + std::to_string(length) + " bytes: " + FaultReason[FaultShortFile];
        return false;
    }
    UnscrambleDirectory();
    return true;
}

// A length past 2 GB reads negative in 32 signed bits, as DOS's directory entry gives it.
DirectoryFault Check(int64_t length) { return CheckDirectory(static_cast<int32_t>(static_cast<uint32_t>(length))); }

int Inspect(const std::string& path) {
    int64_t length = 0;
    std::string error;
    if (!ReadHead(path, length, error)) return Fail(error);
    const uint8_t* head = ToolHead();
    int imageEnd = DirectoryOffset;
    while (imageEnd > 0 && head[imageEnd - 1] == 0) --imageEnd;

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
    const DirectoryFault fault = Check(length);
    if (fault != DirectorySound) {
        printf("FAILED  %s\n", Reason(fault).c_str());
        return 1;
    }
    printf("ok      the installer's rule holds: entries back to back from the head to the total, the file's length\n");
    return 0;
}

int Extract(const std::string& path, const std::string& folder) {
    int64_t length = 0;
    std::string error;
    if (!ReadHead(path, length, error)) return Fail(error);
    const DirectoryFault fault = Check(length);
    if (fault != DirectorySound) return Fail(path + ": the installer refuses it: " + Reason(fault));
    if (!MakeFolder(folder, error)) return Fail(error);
    int fd;
    if (!OpenInput(path, fd, error)) return Fail(error);
    std::vector<uint8_t> chunk(1 << 16);
    for (uint8_t i = 1; i <= EntryCount && error.empty(); ++i) {
        const uint8_t key = EntryKey(i);
        AtomicFile out;
        if (!out.Open(folder + "/" + PlainName(i), error)) break;
        int64_t at = EntryOffset(i), left = EntrySize(i);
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
