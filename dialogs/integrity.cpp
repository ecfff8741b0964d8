/*
 * Runs the integrity test on the chosen archive behind a please-wait page and lets the user decide
 * when it fails. A pass clears the window and returns at once; a failure shows a warning that only
 * F10 or Esc answers. Returning therefore means that the installation goes on, not that the
 * archive passed.
 */
#include "dialogs/dialogs.h"
#include "driver/state.h"
#include "platform/kit.h"
#include "release/image.h"
#include "release/integrity.h"
#include "screen/cells.h"
#include "screen/furniture.h"
#include "screen/keys.h"

static void Leave() {
    KitClearWindow();
    HideCursor();
}

static void ShowWarningPage() {
    DrawPageHeader("SOFTWARE INSTALLATION");
    PutTextZ("WARNING!", 5, 5, ColourHighlight);
    PutTextZ("The release has FAILED the integrity test.  This means that it has", 7, 5, ColourNormal);
    // Repaints a word of the line above in the highlight colour: 16 characters precede it from
    // column 5, hence column 21. Rewording the line means moving this column too.
    PutTextZ("FAILED", 7, 21, ColourHighlight);
    PutTextZ("been modified by someone and is not the original release that left", 8, 5, ColourNormal);
    PutTextZ("the author's system.  This could indicate any number of things,", 9, 5, ColourNormal);
    PutTextZ("including the possibility that a VIRUS has been introduced to this", 10, 5, ColourNormal);
    PutTextZ("VIRUS", 10, 38, ColourHighlight);
    PutTextZ("copy.", 11, 5, ColourNormal);
    BoxedText(TextOf("Do you wish to continue with the installation anyway?"), 16, 10);
    ShowStatusZ("\x01RELEASE FILE CORRUPT: F10\x01-Install anyway, \x01" "ESC\x01-Cancel");
}

void RunIntegrityTest(const Text& archiveName, int32_t archiveSize) {
    DrawPageHeader("SOFTWARE INSTALLATION");
    PutTextZ("The release is now being tested for modifications.  Vantrell should", 5, 5, ColourNormal);
    PutTextZ("always be distributed in its original form.  This test was designed", 6, 5, ColourNormal);
    Text line = TextOf("to discourage modifications or additions to ");
    TextAdd(line, ArchiveName());
    TextAddChar(line, '.');
    PutText(line, 7, 5, ColourNormal);
    DrawProgressBox("INTEGRITY TEST");
    ShowStatusZ("\x01INTEGRITY TEST: \x01Please wait!");

    Text path = ReleaseDir;
    TextAddChar(path, '\\');
    TextAdd(path, archiveName);
    if (ArchivePasses(path, archiveSize)) {
        Leave();
        return;
    }
    ShowWarningPage();
    // Keys pressed while the test ran must not answer a warning the user has not read yet.
    DiscardTypeahead();
    for (;;) {
        const uint8_t key = ReadKey();
        // CancelInstall does not return, so F10 is the only way out of this loop.
        if (key == KeyEsc) CancelInstall();
        if (key == KeyF10) break;
    }
    Leave();
}
