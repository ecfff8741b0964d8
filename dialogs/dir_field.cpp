/*
 * Shared pieces of the directory pages: they tidy the typed path, draw the field and compose the
 * message under it.
 */
#include "dialogs/dir_field.h"
#include "screen/cells.h"
#include "screen/furniture.h"
#include "screen/keys.h"

Text NormaliseDir(const Text& raw) {
    Text dir = UpperText(TrimField(raw));
    // "C:\\" is the root of C and stays so; "C:" alone would be C's current directory.
    if (dir.len > 0 && dir.c[dir.len - 1] == '\\' && !(dir.len == 3 && dir.c[1] == ':')) --dir.len;
    return dir;
}

void DrawDirBox(const char* title) {
    DrawFrame(15, 10, 3, 58);
    PutTextZ(title, 15, 11, ColourNormal);
}

void ShowDirField(const Text& dir) {
    // Padding to the full width wipes what a longer earlier path left in the field.
    PutText(PadTo(dir, DirFieldWidth), DirFieldRow, DirFieldColumn, ColourHighlight);
}

void ShowMessage(const Text& message) {
    PutText(PadTo(message, MessageWidth), MessageRow, MessageColumn, ColourHighlight);
}

// Subject "C:\VT" with tail " not found!" gives: ERROR: "C:\VT" not found!
Text ErrorMessage(const Text& subject, const char* tail) {
    Text m = TextOf("ERROR: \"");
    TextAdd(m, subject);
    TextAddChar(m, '"');
    TextAddZ(m, tail);
    return m;
}

bool EndsDirPage(uint8_t key) { return key == KeyEsc || key == KeyF10; }
