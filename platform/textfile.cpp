#include "platform/textfile.h"
#include "platform/dos.h"

static const uint8_t CtrlZ = 26;
static const uint8_t CR = 13;
static const uint8_t LF = 10;

bool TextOpenRead(TextFile& f, const Text& name) {
    f.handle = DosOpenRead(name);
    f.pos = f.fill = 0;
    f.atEnd = f.handle < 0;
    return f.handle >= 0;
}

bool TextCreate(TextFile& f, const Text& name) {
    f.handle = DosCreate(name);
    f.pos = f.fill = 0;
    f.atEnd = true;
    return f.handle >= 0;
}

// The next byte without taking it; false at the end of the file.
static bool PeekByte(TextFile& f, uint8_t& b) {
    if (f.atEnd) return false;
    if (f.pos >= f.fill) {
        f.fill = DosRead(f.handle, sizeof f.buf, f.buf);
        f.pos = 0;
        if (f.fill == 0 || f.fill > sizeof f.buf) {
            f.fill = 0;
            f.atEnd = true;
            return false;
        }
    }
    b = f.buf[f.pos];
    if (b == CtrlZ) {
        f.atEnd = true;
        return false;
    }
    return true;
}

bool TextEof(TextFile& f) {
    uint8_t b;
    return !PeekByte(f, b);
}

// A line is read up to its CR; one with no CR within twice what a line can
// hold is no text line, and the file counts as ended there, so that a huge
// file is never read through to find a line end.
enum { LineReadMax = 2 * TextMax };

void TextReadLine(TextFile& f, Text& line) {
    line.len = 0;
    uint8_t b;
    for (uint16_t n = 0; PeekByte(f, b); ++n) {
        if (n == LineReadMax) {
            f.atEnd = true;   // whatever follows, a CR too
            return;
        }
        ++f.pos;
        if (b == CR) {
            if (PeekByte(f, b) && b == LF) ++f.pos;
            return;
        }
        if (line.len < TextMax) line.c[line.len++] = b;
    }
}

void TextWriteLine(TextFile& f, const Text& line) {
    if (f.handle < 0) return;
    DosWrite(f.handle, line.len, line.c);
    static const uint8_t crlf[2] = {CR, LF};
    DosWrite(f.handle, 2, crlf);
}

void TextClose(TextFile& f) {
    if (f.handle >= 0) DosClose(f.handle);
    f.handle = -1;
    f.atEnd = true;
}
