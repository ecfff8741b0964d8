// The advice reads what the installer left behind: its last console line (the
// row above the cursor in screen memory), the release file and the current
// drive. It is part of the installer image, so it stays small.
#include "platform/host/advice.h"
#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/host/attributes.h"
#include "platform/host/drives.h"
#include "release/layout.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static int32_t g_dated;
static Text g_say;

void AdviceFileDated() { ++g_dated; }

static void Say(const char* z) { TextAddZ(g_say, z); }
static void SayNumber(int32_t n) { TextAddLong(g_say, n); }

// The console line that ended the run ends on the row above the cursor; a
// long one written late in a row runs on from the row before.
static bool LastLineHas(const char* text) {
    uint8_t row, column;
    BiosGetCursorPos(row, column);
    const uint16_t segment = (BiosEquipment() & 0x30) == 0x30 ? 0xB000 : 0xB800;
    const uint16_t first = row > 1 ? (row - 2) * 80 : 0, end = row * 80;
    for (uint16_t at = first; at < end; ++at) {
        uint16_t i = 0;
        while (text[i] && at + i < end && VideoPeek(segment, static_cast<uint16_t>((at + i) * 2)) == static_cast<uint8_t>(text[i]))
            ++i;
        if (!text[i]) return true;
    }
    return false;
}

// The directory's total as the file holds it, unscrambled.
static int32_t DirectoryTotal(const char* release) {
    uint8_t key[4] = {}, plain[4] = {};
    int fd = open(release, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd >= 0) {
        lseek(fd, DirectoryOffset - DirectoryKeyDistance + DirTotalField, SEEK_SET);
        (void)!read(fd, key, 4);
        lseek(fd, DirectoryOffset + DirTotalField, SEEK_SET);
        (void)!read(fd, plain, 4);
        close(fd);
    }
    uint32_t total = 0;
    for (int i = 3; i >= 0; --i) total = total * 256 + (plain[i] ^ key[i]);
    return static_cast<int32_t>(total);
}

// The console lines of the refusals, in the order of the advice for each.
enum { Parameters, Unopenable, Empty, Invalid, NoRoom, RefusalCount };
static const char* const RefusalLines[RefusalCount] = {
    "No parameters are applicable", "Unable to open release file", "Release file empty",
    "Release file invalid", "Insufficient disk space",
};

static void RefusalAdvice(int refusal, const char* release) {
    struct stat st;
    if (refusal == Parameters) {
        Say("takes no parameters; unattended installs read their keys from standard input, see README");
        return;
    }
    if (!release || stat(release, &st) != 0) return;
    const int32_t size = static_cast<int32_t>(st.st_size);
    if (refusal == Unopenable) {
        Say(IsWriteProtected(st) ? "needs write access: chmod u+w "
                                 : "cannot be opened for reading and writing: chmod u+rw ");
        Say(release);
        return;
    }
    if (refusal == NoRoom) {
        static char folder[HostPathMax];
        DrivePath(CurrentDrive(), "", folder, sizeof folder);
        Say("drive ");
        TextAddChar(g_say, static_cast<uint8_t>('A' + CurrentDrive()));
        Say(": is ");
        Say(folder);
        Say(", ");
        SayNumber(DosFreeSpace());
        Say(" bytes free, ");
        SayNumber(size + 65536);
        Say(" needed (less the files replaced): make room there");
        return;
    }
    // A hidden or system release file is not found by its own directory search.
    if (refusal == Invalid && (DosAttrOf(release, st) & (AttrHidden | AttrSystem))) {
        Say("is hidden or system: setfattr -x user.DOSATTRIB ");
        Say(release);
        return;
    }
    const int32_t total = DirectoryTotal(release);
    Say(release);
    Say(" is ");
    SayNumber(size);
    Say(" bytes");
    if (refusal == Empty) Say(", too short");
    else if (total != size) {
        Say(", its directory says ");
        SayNumber(total);
    } else Say(" as its directory says, but the directory is damaged");
    Say(": download it again");
}

void AdviseAtExit(uint8_t code, const char* release) {
    TextSetZ(g_say, ReleaseFileName);
    Say(": ");
    const uint16_t start = g_say.len;
    if (code == 0 && g_dated > 0 && !isatty(0)) {
        static char folder[HostPathMax];
        DriveDirPath(CurrentDrive(), folder, sizeof folder);
        Say("installed ");
        SayNumber(g_dated);
        Say(" files in ");
        Say(folder);
    }
    for (int i = 0; code == 200 && i < RefusalCount; ++i)
        if (LastLineHas(RefusalLines[i])) {
            RefusalAdvice(i, release);
            break;
        }
    if (g_say.len == start) return;
    Say(".");
    // A text holds 255 characters: the line end comes apart, so a long path cannot cut it off.
    (void)!write(2, g_say.c, g_say.len);
    (void)!write(2, "\n", 1);
}
