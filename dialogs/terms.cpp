/*
 * Takes the user through the license page and then the page that locates the release archive and
 * starts its integrity test. Esc cancels the installation on the first page but only skips the
 * test on the second. Fixed text comes from tables of positioned lines, and the directory typed is
 * kept in the global ReleaseDir.
 */
#include "dialogs/dialogs.h"
#include "dialogs/dir_field.h"
#include "driver/state.h"
#include "platform/dos.h"
#include "platform/kit.h"
#include "release/image.h"
#include "release/integrity.h"
#include "screen/cells.h"
#include "screen/furniture.h"
#include "screen/keys.h"

namespace {

struct PageLine {
    uint8_t row, column, colour;
    const char* text;
};

// Drawn in table order, which matters for the last entry: it repaints AGREE inside the prompt
// before it, 6 characters on from column 2, so at column 8.
const PageLine TermsLines[] = {
    {5, 2, ColourHighlight, "TERMS and CONDITIONS:"},
    {5, 25, ColourNormal, "Vantrell is shareware.  You may use it free of charge"},
    {6, 25, ColourNormal, "for a trial period of 30 days; after that you must"},
    {7, 25, ColourNormal, "register your copy or remove it from your system."},
    {9, 25, ColourHighlight, "THE SOFTWARE IS PROVIDED \"AS IS\", WITHOUT WARRANTY."},
    {11, 25, ColourNormal, "Every care has been taken to make Vantrell work as"},
    {12, 25, ColourNormal, "documented, but like all software it may contain"},
    {13, 25, ColourNormal, "\"bugs\" yet undetected that could (in theory) cause"},
    {14, 25, ColourNormal, "loss of data or other damage.  The author accepts no"},
    {15, 25, ColourNormal, "liability for any such loss or damage, but will"},
    {16, 25, ColourNormal, "gladly work with you to resolve any real \"bugs.\""},
    {18, 25, ColourHighlight, "YOU MAY SHARE THE UNREGISTERED RELEASE ONLY IN ITS"},
    {19, 25, ColourHighlight, "ORIGINAL, UNMODIFIED FORM AND FREE OF ANY CHARGE."},
    {21, 2, ColourNormal, "Type \"AGREE\" if you understand and accept ALL these terms: "},
    {21, 8, ColourHighlight, "AGREE"},
};

// The sentence is finished by LocateRelease on row 11, since its last line contains the archive's
// name.
const PageLine LocationLines[] = {
    {6, 5, ColourNormal, "The integrity test verifies that the release file that you are about"},
    {7, 5, ColourNormal, "to install is unmodified and in its original form.  This ensures that"},
    {8, 5, ColourNormal, "the software is distributed exactly as the author intended.  If this"},
    {9, 5, ColourNormal, "test fails, you may continue with the installation, but it will not"},
    {10, 5, ColourNormal, "certified as an official release and we ask that you not distribute"},
};

void WriteLines(const PageLine* lines, uint8_t count) {
    for (uint8_t i = 0; i < count; ++i)
        PutTextZ(lines[i].text, lines[i].row, lines[i].column, lines[i].colour);
}

}  // namespace

void AgreeToTerms() {
    DrawPageHeader("SOFTWARE LICENSE AGREEMENT");
    ShowStatusZ("\x01" "AGREEMENT: ESC\x01-Cancel");
    WriteLines(TermsLines, sizeof TermsLines / sizeof TermsLines[0]);
    DiscardTypeahead();

    Text agreement;
    uint8_t key;
    // The field is as wide as the word, so it is compared untrimmed.
    do {
        EditField(agreement, 5, 21, 62, ColourHighlight, key);
    } while (!TextIsZ(UpperText(agreement), "AGREE") && key != KeyEsc);
    // Esc wins even when the field already holds AGREE. As cancelling does not return, the caller
    // goes on only after the word was accepted.
    if (key == KeyEsc) CancelInstall();
}

void LocateRelease() {
    DrawPageHeader("SOFTWARE INSTALLATION");
    DrawDirBox("DIRECTORY CONTAINING RELEASE \"ZIP\" FILE");
    WriteLines(LocationLines, sizeof LocationLines / sizeof LocationLines[0]);
    const Text archive = ArchiveName();
    Text last = archive;
    TextAddZ(last, " further.");
    PutText(last, 11, 5, ColourNormal);
    // No typeahead discard here: the user may already be typing the path.
    ShowStatusZ("\x01INTEGRITY TEST: F10\x01-Perform test, \x01" "ESC\x01-Skip test");
    ShowDirField(ReleaseDir);

    // Filled by the search below and read after the loop only when key is still F10, which means
    // that the search succeeded.
    SearchRec found;
    uint8_t key;
    do {
        EditField(ReleaseDir, DirFieldWidth, DirFieldRow, DirFieldColumn, ColourHighlight, key);
        ReleaseDir = NormaliseDir(ReleaseDir);
        // Shown again because tidying may have changed what was typed, for example "c:\vt\" to
        // "C:\VT".
        ShowDirField(ReleaseDir);
        if (key == KeyF10) {
            Text path = ReleaseDir;
            TextAddChar(path, '\\');
            TextAdd(path, archive);
            if (DosFindFirst(path, AttrArchive, found)) {
                // An empty message, padded to the line's width, wipes the error of an earlier
                // attempt.
                ShowMessage(TextOf(""));
            } else {
                ShowMessage(ErrorMessage(path, " not found!"));
                // Key 0 does not end the page, so the user can correct the directory and try
                // again.
                key = 0;
            }
        }
    } while (!EndsDirPage(key));

    // The name and size come from the directory entry just found. After Esc nothing is tested.
    if (key == KeyF10) RunIntegrityTest(TextOf(found.name), found.size);
    KitClearWindow();
    HideCursor();
}

void AgreeAndLocate() {
    AgreeToTerms();
    LocateRelease();
}
