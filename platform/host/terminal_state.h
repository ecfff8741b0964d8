// The terminal's state, one record shared by the terminal's files (and what
// they ask of each other). Fields the signal handlers change are sig_atomic_t.
// All zero at start (it lies in BSS, frame buffers and all): no descriptor is
// used before HostTerminalStart says which ends are terminals.
#pragma once
#include <signal.h>
#include <stddef.h>
#include <termios.h>

#include "platform/host/presenter.h"

struct TerminalState {
    bool outTty;            // standard output is a terminal
    bool inTty;             // standard input is a terminal: keys come from it
    // Where the pages are shown: standard output when it is a terminal, else the
    // controlling terminal when the keys come from one (output redirected), else
    // nowhere. Set before the handlers that read it are installed.
    bool showing;
    int showFd;
    bool shownApart;        // pages on the controlling terminal, console lines on standard output
    bool hasModes;
    int modesFd;            // the terminal whose modes change
    termios savedModes, rawModes;
    bool haveSavedModes;
    volatile sig_atomic_t rawOn;
    volatile sig_atomic_t claimed;
    volatile sig_atomic_t holding;   // a page is shown: claimed, no child program, not finished
    volatile sig_atomic_t resized;
    bool finished, suspended, rawBeforeSuspend;
    bool tooSmall;          // the size notice is up in place of the page
    bool pagesDrawn;        // a page has been drawn (whether or not it is shown)
    bool droppingLine;      // the console text since the last line end is not a line
    bool clearOwed;         // the takeover's clear goes out with the first page's cells
    bool shownMono;
    const char* shownShape;   // the cursor shape sent last
    long lastFrameMs;
    uint8_t kind;           // what TERM can do (termkind.h)
    // While the installer holds the terminal, Alt+digit comes as Esc and the
    // digit in xterm too (metaSendsEscape, its old value kept by XTSAVE), and
    // the pages go on the alternate screen where the type has one, unless
    // VANTRELL_KEEP_PAGE=1 asks for DOS's way: the last page stays.
    bool altScreen;
    volatile sig_atomic_t entered;   // those modes are set
    // On the alternate screen: the console lines since the first page, for
    // the terminal's own screen once it comes back.
    char kept[1024];
    size_t keptLen;
    Presenter shown;
    char frame[FrameMax];
    char echo[512];
    size_t echoLen;
    bool echoCR;
    // $VANTRELL_SCREENS: the folder (ShotPath up to shotDirLen, 0: none) and the last shot.
    char shotPath[1024];
    size_t shotDirLen;
    unsigned shotCount;
    char lastShot[FrameMax];
    size_t lastShotLen;
};
extern TerminalState Term;

// terminal_output.cpp: bytes to a descriptor, and the small builders.
void TermWriteAll(int fd, const char* p, size_t n);
char* TermPut(char* o, const char* z);
uint8_t TermPlainGlyph(uint8_t ch, char* out);   // UTF-8, or its ASCII look outside a UTF-8 locale
// terminal_modes.cpp
void TermSetRaw(bool on);
// terminal_echo.cpp: console text as plain lines
void TermEchoFlush();
void TermEchoAdd(const char* p, size_t n);
// terminal_notice.cpp: measures the window, puts the notice up when too small
void TermMeasure();
// terminal_paint.cpp
void TermForget();
void TermEnter();            // the modes the installer holds the terminal in
void TermRepaint();
void TermLeaveScreen(bool belowPage);
void TermPaced();            // the screen memory changed (VideoChanged)
extern const char TermClearScreen[];
// terminal_dump.cpp
size_t TermFormatDump();     // into Term.frame
void TermShotsFromEnv();
void TermWriteScreenDump();
// terminal_signals.cpp
void TermInstallSignals();
