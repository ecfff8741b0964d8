// Owns the screen dumps for tests and tools: $VANTRELL_SCREEN at exit and
// each distinct screen into $VANTRELL_SCREENS. No allocation and no stdio, so
// the signal handler may take a shot too.
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/bios.h"
#include "platform/host/cp437.h"
#include "platform/host/say.h"
#include "platform/host/terminal.h"
#include "platform/host/terminal_state.h"
#include "platform/host/video.h"
#include "platform/keyring.h"

// A screen: 25 lines of 80 glyphs, 25 lines of 160 hex digits (the
// attributes), the cursor and the keys left in the ring.
size_t TermFormatDump() {
    const uint8_t* s = VideoShown();
    char* o = Term.frame;
    for (int i = 0; i < ScreenRows * ScreenColumns; ++i) {
        o += Cp437ToUtf8(s[i * 2], o);
        if (i % ScreenColumns == ScreenColumns - 1) *o++ = '\n';
    }
    for (int i = 0; i < ScreenRows * ScreenColumns; ++i) {
        o = PutHex(o, s[i * 2 + 1]);
        if (i % ScreenColumns == ScreenColumns - 1) *o++ = '\n';
    }
    uint8_t row, column;
    bool visible;
    VideoCursor(row, column, visible);
    o = TermPut(o, "cursor ");
    o = PutDecimal(o, row);
    *o++ = ' ';
    o = PutDecimal(o, column);
    o = TermPut(o, visible ? " visible\nkeys" : " hidden\nkeys");
    uint16_t tail = BiosDataWord(RingTailWord);
    for (uint16_t slot = BiosDataWord(RingHeadWord); slot != tail;) {
        uint16_t key = BiosDataWord(slot);
        *o++ = ' ';
        o = PutHex(o, static_cast<uint8_t>(key));
        o = PutHex(o, static_cast<uint8_t>(key >> 8));
        slot = static_cast<uint16_t>(slot + 2 >= RingEnd ? RingStart : slot + 2);
    }
    *o++ = '\n';
    return static_cast<size_t>(o - Term.frame);
}

static void WriteDump(const char* path, size_t n) {
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    TermWriteAll(fd, Term.frame, n);
    close(fd);
}

void TermWriteScreenDump() {
    const char* path = getenv("VANTRELL_SCREEN");
    if (path && *path) WriteDump(path, TermFormatDump());
}

// $VANTRELL_SCREENS: each distinct screen that a page leaves or waits on, as
// <folder>/001.txt, 002.txt, ...
void TermShotsFromEnv() {
    const char* dir = getenv("VANTRELL_SCREENS");
    size_t n = dir ? strlen(dir) : 0;
    if (n == 0 || n + 16 > sizeof Term.shotPath) return;
    mkdir(dir, 0777);
    memcpy(Term.shotPath, dir, n);
    Term.shotPath[n] = '/';
    Term.shotDirLen = n + 1;
}

void TerminalShot() {
    if (!Term.shotDirLen) return;
    size_t n = TermFormatDump();
    if (n == Term.lastShotLen && memcmp(Term.frame, Term.lastShot, n) == 0) return;
    memcpy(Term.lastShot, Term.frame, n);
    Term.lastShotLen = n;
    char* o = Term.shotPath + Term.shotDirLen;
    unsigned k = ++Term.shotCount;
    if (k < 100) *o++ = '0';
    if (k < 10) *o++ = '0';
    strcpy(PutDecimal(o, k), ".txt");
    WriteDump(Term.shotPath, n);
}
