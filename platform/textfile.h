// Text files over the handle layer: lines end at CR (a LF right after it is
// skipped), Ctrl-Z ends the file, lines are cut at 255, written with CR LF.
// A line that runs on for 510 bytes without a CR ends the file: reading stops there.
#pragma once
#include <stdint.h>
#include "platform/text.h"

struct TextFile {
    int16_t handle;
    uint16_t pos, fill;
    bool atEnd;
    uint8_t buf[128];
};

bool TextOpenRead(TextFile& f, const Text& name);
bool TextCreate(TextFile& f, const Text& name);
bool TextEof(TextFile& f);
void TextReadLine(TextFile& f, Text& line);
void TextWriteLine(TextFile& f, const Text& line);
void TextClose(TextFile& f);
