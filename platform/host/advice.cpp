// The advice reads how the core said the run ended, the release file and the
// current drive. It is part of the installer image, so it stays small.
#include "platform/host/advice.h"
#include "platform/dos.h"
#include "platform/host/attributes.h"
#include "platform/host/drives.h"
#include "release/layout.h"

#include <sys/stat.h>
#include <unistd.h>

static int32_t g_dated;
static Text g_say;

void AdviceFileDated() { ++g_dated; }

static void Say(const char* z) { TextAddZ(g_say, z); }
static void SayNumber(int32_t n) { TextAddLong(g_say, n); }

// How the run ended, as the core told it: 0 before it did, else RunEnd + 1.
static uint8_t g_end;
static int32_t g_total;

void AdviceRunEnds(uint8_t end, int32_t directoryTotal) {
    g_end = static_cast<uint8_t>(end + 1);
    g_total = directoryTotal;
}

static void RefusalAdvice(int refusal, const char* release) {
    struct stat st;
    if (refusal == EndParameters) {
        Say("takes no parameters; unattended installs read their keys from standard input, see README");
        return;
    }
    if (!release || stat(release, &st) != 0) return;
    const int32_t size = static_cast<int32_t>(st.st_size);
    if (refusal == EndUnopenable) {
        Say(IsWriteProtected(st) ? "needs write access: chmod u+w "
                                 : "cannot be opened for reading and writing: chmod u+rw ");
        Say(release);
        return;
    }
    if (refusal == EndNoRoom) {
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
    if (refusal == EndInvalid && (DosAttrOf(release, st) & (AttrHidden | AttrSystem))) {
        Say("is hidden or system: setfattr -x user.DOSATTRIB ");
        Say(release);
        return;
    }
    const int32_t total = g_total;
    Say(release);
    Say(" is ");
    SayNumber(size);
    Say(" bytes");
    if (refusal == EndEmpty) Say(", too short");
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
    if (code == 200 && g_end > 0 && g_end - 1 != EndCancelled) RefusalAdvice(g_end - 1, release);
    if (g_say.len == start) return;
    Say(".");
    // A text holds 255 characters: the line end comes apart, so a long path cannot cut it off.
    (void)!write(2, g_say.c, g_say.len);
    (void)!write(2, "\n", 1);
}
