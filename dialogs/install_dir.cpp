#include "dialogs/dialogs.h"
#include "dialogs/dir_field.h"
#include "driver/state.h"
#include "platform/dos.h"
#include "platform/kit.h"
#include "screen/cells.h"
#include "screen/furniture.h"
#include "screen/keys.h"

bool CanWriteIn(const Text& directory) {
    Text probe = directory;
    // A root ("C:\\") has its separator already.
    TextAddZ(probe, "\\TE$T.$$$" + (probe.len > 0 && probe.c[probe.len - 1] == '\\'));
    const int16_t handle = DosCreate(probe);
    if (handle < 0) return false;
    DosClose(handle);
    DosDelete(probe);
    return true;
}

bool ChangeToDirectory(const Text& path) {
    if (path.len == 0) return true;
    const uint8_t before = DosGetDrive();
    if (path.len >= 2 && path.c[1] == ':') {
        const uint8_t letter = static_cast<uint8_t>(path.c[0] & 0xDF);   // a letter, upper case
        if (letter >= 'A' && letter <= 'Z') {
            DosSetDrive(static_cast<uint8_t>(letter - 'A'));
            // "X:" alone: that drive's own current directory stays.
            if (path.len == 2) return DosGetDrive() == letter - 'A';
        }
    }
    // A failed change leaves us where we were, on the drive we were on.
    if (DosChDir(path) == 0) return true;
    DosSetDrive(before);
    return false;
}

// One F10: prove the directory (making it if need be), remember the choice
// where we stand, move there and check the room again. Key 0 keeps the page:
// a directory that cannot be made, or not entered (the run must not go on
// where it stands), fails the pass with the same message.
static void ConfirmDirectory(uint8_t& key) {
    const bool ready = CanWriteIn(InstallDir);
    if (!ready) DosMkDir(InstallDir);
    bool made = ready || CanWriteIn(InstallDir);
    SaveState();
    made = ChangeToDirectory(InstallDir) && made;
    if (!made) {
        ShowMessage(ErrorMessage(InstallDir, " cannot be created"));
        key = 0;
    } else if (!ready) {
        ShowMessage(TextOf(""));
    }
    SumExistingSize();
    if (!HasRoomFor()) {
        KitClearWindow();
        ShowCursor();
        RefuseNoRoom();
    }
}

uint8_t ChooseInstallDir() {
    DrawPageHeader("SOFTWARE INSTALLATION");
    ShowStatusZ("\x01INSTALLATION: F10\x01-Continue, \x01" "ESC\x01-Cancel");
    DiscardTypeahead();
    DrawDirBox("DIRECTORY TO INSTALL VANTRELL");
    PutTextZ("Vantrell will be installed in the specified directory.", 6, 5, ColourNormal);
    ShowDirField(InstallDir);

    uint8_t key;
    do {
        EditField(InstallDir, DirFieldWidth, DirFieldRow, DirFieldColumn, ColourHighlight, key);
        InstallDir = NormaliseDir(InstallDir);
        ShowDirField(InstallDir);
        if (key == KeyF10) ConfirmDirectory(key);
    } while (!EndsDirPage(key));
    if (key == KeyEsc) CancelInstall();

    SearchRec rec;
    return DosFindFirst(TextOf("VT.EXE"), AttrArchive, rec) ? '1' : '0';
}
