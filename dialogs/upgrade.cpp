#include "dialogs/dialogs.h"
#include "driver/state.h"
#include "platform/dos.h"
#include "screen/cells.h"
#include "screen/furniture.h"

// Children run through the command shell; without one nothing starts (the
// platform says so where it can), and the upgrade goes on without export or
// backup.
static void RunShell(const Text& params) {
    Text shell;
    DosGetEnv("COMSPEC", shell);
    DosExec(shell, params);
}

// "OLD-CFG.$$$": the archive's name with an extension no file list matches.
static Text AsideName(const Text& archive) {
    Text name = archive;
    for (uint8_t i = 0; i < archive.len; ++i)
        if (archive.c[i] == '.') name.len = i;
    TextAddZ(name, ".$$$");
    return name;
}

static bool Present(const Text& name) {
    SearchRec rec;
    return DosFindFirst(name, AttrArchive, rec);
}

// The earlier archive waits under another name while PKZIP runs, so the new
// one never carries files of an earlier run, and a backup that could not be
// made leaves the earlier one in place.
void ZipFiles(const Text& archive, const Text& files) {
    const Text aside = AsideName(archive);
    DosRename(aside, archive);   // left by a run that stopped here; fails when archive exists
    DosDelete(aside);
    if (DosRename(archive, aside) != 0) DosDelete(archive);
    Text params = TextOf("/c PKZIP ");
    TextAdd(params, archive);
    TextAddChar(params, ' ');
    TextAdd(params, files);
    TextAddZ(params, " >NUL");
    RunShell(params);
    if (Present(archive)) DosDelete(aside);
    else DosRename(aside, archive);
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
