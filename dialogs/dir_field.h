// The directory pages' field and message line: the boxed 56-cell field, the
// message line under it and the way a typed directory is tidied.
#pragma once
#include <stdint.h>
#include "platform/text.h"

enum {
    DirFieldRow = 17,
    DirFieldColumn = 12,
    DirFieldWidth = 56,
    MessageRow = 21,
    MessageColumn = 5,
    MessageWidth = 72,
};

// Trailing blanks and underscores off, upper case, one trailing "\" dropped.
Text NormaliseDir(const Text& raw);
void DrawDirBox(const char* title);
void ShowDirField(const Text& dir);
void ShowMessage(const Text& message);   // padded or cut to the line
// "ERROR: \"" + subject + "\"" + tail
Text ErrorMessage(const Text& subject, const char* tail);
bool EndsDirPage(uint8_t key);           // Esc or F10
