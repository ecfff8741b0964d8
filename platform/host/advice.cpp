// The advice reads how the core said the run ended, the release file and the
// current drive. It is part of the installer image, so it stays small.
#include "platform/host/advice.h"
#include "platform/dos.h"
#include "platform/host/attributes.h"
#include "platform/host/drives.h"
#include "platform/host/say.h"
#include "release/layout.h"

#include <sys/stat.h>
#include <unistd.h>

static int32_t g_dated;

void AdviceFileDated() { ++g_dated; }

static Text g_escPage;
void AdviceEscRead(const char* page) { TextSetZ(g_escPage, page); }

// Written piece by piece: the paths are values, shown whole and escaped.
static void Say(const char* z) { HostSay(z); }
static void SayValue(const char* z) { HostSayValueZ(z); }
static void SayNumber(int32_t n) {
    Text t = TextOf("");
    TextAddLong(t, n);
    (void)!write(2, t.c, t.len);
}

// How the run ended, as the core told it: 0 before it did, else RunEnd + 1.
static uint8_t g_end;
static int32_t g_total;
static Text g_line;

void AdviceRunEnds(uint8_t end, const Text& line, int32_t directoryTotal) {
    g_end = static_cast<uint8_t>(end + 1);
    g_line = line;
    g_total = directoryTotal;
}

static void RefusalAdvice(int refusal, const char* release, const struct stat& st) {
    if (refusal == EndParameters) {
        Say("takes no parameters; unattended installs read their keys from standard input, see README");
        return;
    }
    const int32_t size = static_cast<int32_t>(st.st_size);
    if (refusal == EndUnopenable) {
        Say(IsWriteProtected(st) ? "needs write access: chmod u+w "
                                 : "cannot be opened for reading and writing: chmod u+rw ");
        SayValue(release);
        return;
    }
    if (refusal == EndNoRoom) {
        static char folder[HostPathMax];
        DrivePath(CurrentDrive(), "", folder, sizeof folder);
        const char letter[2] = {static_cast<char>('A' + CurrentDrive()), 0};
        Say("drive ");
        Say(letter);
        Say(": is ");
        SayValue(folder);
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
        SayValue(release);
        return;
    }
    const int32_t total = g_total;
    SayValue(release);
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
    // A script cannot see the page: a cancel says which one it came on, as
    // the stop at the end of the keys does, in the core's own words.
    if (code == 0 && g_end - 1 == EndCancelled && !isatty(0)) {
        HostSayValue(reinterpret_cast<const char*>(g_line.c), g_line.len);
        Say(" Esc was pressed on the page [");
        HostSayValue(reinterpret_cast<const char*>(g_escPage.c), g_escPage.len);
        Say("].\n");
        return;
    }
    const bool installed = code == 0 && g_dated > 0 && !isatty(0);
    const int refusal = code == 200 && g_end > 0 && g_end - 1 != EndCancelled ? g_end - 1 : -1;
    struct stat st;
    const bool known = release && stat(release, &st) == 0;
    // Nothing to say: no line at all.
    if (!installed && (refusal < 0 || (refusal != EndParameters && !known))) return;
    Say(ReleaseFileName);
    Say(": ");
    if (installed) {
        static char folder[HostPathMax];
        DriveDirPath(CurrentDrive(), folder, sizeof folder);
        Say("installed ");
        SayNumber(g_dated);
        Say(" files in ");
        SayValue(folder);
    } else {
        RefusalAdvice(refusal, release, st);
    }
    Say(".\n");
}
