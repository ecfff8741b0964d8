#include "dialogs/dialogs.h"
#include "driver/state.h"
#include "platform/dos.h"
#include "screen/cells.h"
#include "screen/furniture.h"

// Children run through the command shell; without one there is nothing to
// start, and the upgrade goes on without export or backup.
static void RunShell(const Text& params) {
    Text shell;
    DosGetEnv("COMSPEC", shell);
    if (shell.len == 0) return;
    DosExec(shell, params);
}

void ZipFiles(const Text& archive, const Text& files) {
    DosDelete(archive);   // a backup never carries files of an earlier run
    Text params = TextOf("/c PKZIP ");
    TextAdd(params, archive);
    TextAddChar(params, ' ');
    TextAdd(params, files);
    TextAddZ(params, " >NUL");
    RunShell(params);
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
