#include "dialogs/dialogs.h"
#include "driver/state.h"
#include "platform/dos.h"
#include "screen/cells.h"
#include "screen/furniture.h"

// Children run through the command shell; without one nothing starts (the
// platform says so where it can), and the upgrade goes on without export or
// backup.
static int16_t RunShell(const Text& params) {
    Text shell;
    DosGetEnv("COMSPEC", shell);
    return DosExec(shell, params);
}

// "OLD-CFG.$$$": the archive's name with an extension no file list matches.
static Text AsideName(const Text& archive) {
    Text name = archive;
    for (uint8_t i = 0; i < archive.len; ++i)
        if (archive.c[i] == '.') name.len = i;
    TextAddZ(name, ".$$$");
    return name;
}

// An archive PKZIP finished: it ends in the end record of its central
// directory (no comment), and that directory ends where the record starts.
// (Both builds are little-endian.)
enum { EndRecordSize = 22 };
static bool ArchiveComplete(const Text& name, int32_t size) {
    uint32_t end[EndRecordSize / 4 + 1];
    const int16_t handle = DosOpenRead(name);
    if (handle < 0) return false;
    DosSeek(handle, size - EndRecordSize);
    const uint16_t got = DosRead(handle, EndRecordSize, end);
    DosClose(handle);
    // The signature, then at bytes 12 and 16 the directory's size and offset, and no comment.
    return size >= EndRecordSize && got == EndRecordSize && end[0] == 0x06054B50 &&
           end[3] + end[4] == static_cast<uint32_t>(size - EndRecordSize) && (end[5] & 0xFFFF) == 0;
}

// The earlier archive waits under another name while PKZIP runs, so the new
// one never carries files of an earlier run, and a backup that could not be
// made whole (PKZIP failed, or left no archive or half of one) leaves the
// earlier one in place. A read-only earlier archive is the user's to keep:
// it stays as it is, and PKZIP, which could only fail on it, is not run.
void ZipFiles(const Text& archive, const Text& files) {
    const Text aside = AsideName(archive);
    DosRename(aside, archive);   // left by a run that stopped here; fails when archive exists
    DosDelete(aside);
    SearchRec rec;
    if (DosFindFirst(archive, AttrReadOnly | AttrArchive, rec) && (rec.attr & AttrReadOnly)) return;
    if (DosRename(archive, aside) != 0) DosDelete(archive);
    Text params = TextOf("/c PKZIP ");
    TextAdd(params, archive);
    TextAddChar(params, ' ');
    TextAdd(params, files);
    TextAddZ(params, " >NUL");
    const bool ran = RunShell(params) == 0;
    if (ran && DosFindFirst(archive, AttrArchive, rec) && ArchiveComplete(archive, rec.size)) {
        DosDelete(aside);
        return;
    }
    DosDelete(archive);
    DosRename(aside, archive);
}

void PrepareUpgrade() {
    DrawPageHeader("SOFTWARE INSTALLATION");
    ShowStatusZ("\x01INSTALLATION: \x01Please wait!");
    if (InstallMode != '0') {
        PutTextZ("Your current configuration is being exported.", 5, 5, ColourNormal);
        RunShell(TextOf("/c VT EXPORT VANTREL.AUT >NUL"));
        HideCursor();
        ZipFiles(TextOf("OLD-CFG.ZIP"), TextOf("*.AUT *.DSI"));
        HideCursor();
        PutTextZ("The software is being upgraded to version 1.70.", 5, 5, ColourNormal);
    } else {
        PutTextZ("The software is being installed.", 5, 5, ColourNormal);
    }
    DrawProgressBox("INSTALLATION PROGRESS");
}
