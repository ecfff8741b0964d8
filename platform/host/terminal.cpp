// Owns claiming the terminal and giving it back: which ends are terminals, the
// takeover at the first page, the hand-over around child programs, the exit,
// and the account of a run that ran out of keys.
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/bios.h"
#include "platform/host/clock.h"
#include "platform/host/cp437.h"
#include "platform/host/host.h"
#include "platform/host/keyboard.h"
#include "platform/host/terminal.h"
#include "platform/host/terminal_state.h"
#include "platform/host/termkind.h"
#include "platform/host/video.h"

static bool EnvSet(const char* name, const char* value) {
    const char* v = getenv(name);
    return v && *v && (!value || strcmp(v, value) == 0);
}

static void Finish(bool belowPage) {
    if (Term.finished) return;
    Term.finished = true;
    Term.holding = 0;
    if (Term.claimed && !Term.suspended) {
        TerminalFlush();
        TermLeaveScreen(belowPage);
        TermWriteAll(Term.showFd, Term.kept, Term.keptLen);
    }
    // Text without a line end is no console line.
    if (Term.pagesDrawn && (!Term.outTty || Term.altScreen)) Term.echoLen = 0;
    else if (Term.echoCR) TermEchoAdd("\r", 1);
    Term.echoCR = false;
    TermEchoFlush();
    if (Term.rawOn) {
        TermSetRaw(false);
        ioctl(Term.modesFd, TCFLSH, TCIFLUSH);   // half-read sequences must not reach the shell
    }
    TermWriteScreenDump();
    TerminalShot();
}

void HostTerminalStart() {
    VideoReset();
    Term.outTty = isatty(1);
    Term.inTty = isatty(0);
    Term.modesFd = Term.inTty ? 0 : 1;
    Term.hasModes = Term.inTty || Term.outTty;
    Term.shownApart = false;
    if (Term.outTty) {
        Term.showFd = 1;
    } else if (Term.inTty) {
        // Output to a file or a pipe while someone types: the pages go to the
        // terminal they are typing at, the console lines still to standard output.
        static int tty = -1;
        if (tty < 0) tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        Term.showFd = tty;
        Term.shownApart = tty >= 0;
    } else {
        Term.showFd = -1;
    }
    Term.showing = Term.showFd >= 0;
    Term.kind = TerminalKindOf(getenv("TERM"));
    Term.shown.charset = LocaleIsUtf8()                     ? CharsetUtf8
                         : Term.kind & TermDecGraphics ? CharsetDec
                                                       : CharsetAscii;
    Term.altScreen = Term.outTty && (Term.kind & TermAltScreen) && !EnvSet("VANTRELL_KEEP_PAGE", "1");
    if (EnvSet("NO_COLOR", nullptr) || EnvSet("VANTRELL_MONO", "1") || !(Term.kind & TermColour)) {
        HostSetEquipment(EquipmentMono);
        BiosSetCursorType(11, 12);
    }
    TermShotsFromEnv();
    TermInstallSignals();
    VideoChanged = TermPaced;
    KeyboardStart(Term.inTty ? 0 : -1);
}

bool HostInteractive() { return isatty(0) && isatty(1); }

void HostScreenReset() {
    TermSetRaw(false);
    VideoReset();
    Term.claimed = Term.holding = 0;
    Term.finished = Term.suspended = Term.tooSmall = Term.pagesDrawn = Term.droppingLine = false;
    Term.resized = 0;
    PresenterForget(Term.shown);
    Term.echoLen = Term.keptLen = 0;
    Term.entered = 0;
    Term.echoCR = false;
}

// A terminal that cannot move its cursor would get a screenful of escape
// sequences: the run stops before the first page, as a refusal.
[[noreturn]] static void RefuseTerminal() {
    static const char line[] = "VE170DO.EXE: TERM names no terminal that can show the pages; "
                               "to install unattended: VE170DO.EXE < KEYS > LOG (see README)\n";
    TermEchoFlush();
    TermWriteAll(2, line, sizeof line - 1);
    exit(200);   // nothing is claimed or written yet
}

// The page on the screen is about to go: keep it first, then take the
// terminal over from the plain lines of the start-up.
void VideoClaim() {
    TerminalShot();
    if (!Term.outTty || Term.altScreen) {
        // Without a terminal only whole console lines come out from the first
        // page on: what a page's clear leaves unfinished (the welcome fill) is dropped.
        if (!Term.pagesDrawn) TermEchoFlush();
        Term.pagesDrawn = true;
        Term.echoLen = 0;
        Term.echoCR = Term.droppingLine = false;
    }
    if (!Term.showing || Term.claimed) return;
    if (!(Term.kind & TermAddressable)) RefuseTerminal();
    Term.pagesDrawn = true;
    TermEchoFlush();
    Term.echoCR = Term.droppingLine = false;
    Term.claimed = Term.holding = 1;
    TermSetRaw(true);
    TermEnter();
    Term.shownMono = VideoMonoShown();
    TermForget();
    Term.clearOwed = true;
    Term.lastFrameMs = NowMs();   // the first page's cells come in one frame
}

void HostTerminalSuspend() {
    if (Term.finished) return;
    TerminalFlush();
    if (Term.claimed && !Term.suspended) TermLeaveScreen(false);
    Term.rawBeforeSuspend = Term.rawOn;
    TermSetRaw(false);
    Term.suspended = true;
    Term.holding = 0;
}

void HostTerminalResume() {
    if (Term.finished) return;
    Term.suspended = false;
    Term.holding = Term.claimed;
    if (Term.rawBeforeSuspend) {
        TermSetRaw(true);
        KeyboardAfterChild(Term.savedModes.c_iflag & ICRNL);
    }
    if (Term.claimed) TermRepaint();
}

void HostTerminalFinish() { Finish(false); }

// The text of a run of cells, without the blanks around it, as UTF-8.
static char* PutCells(char* o, const uint8_t* cells, int n) {
    while (n > 0 && (cells[(n - 1) * 2] == ' ' || cells[(n - 1) * 2] == 0)) --n;
    int i = 0;
    while (i < n && cells[i * 2] == ' ') ++i;
    for (; i < n; ++i) o += TermPlainGlyph(cells[i * 2], o);
    return o;
}

// A page by its name on the screen: a framed page by its status line (row
// 0), the welcome screen by its bottom line.
static char* PutPageName(char* o, const uint8_t* s) {
    enum { StatusWidth = 68 };
    return s[2 * ScreenColumns * 2] == 0xDA ? PutCells(o, s, StatusWidth)
                                            : PutCells(o, s + (ScreenRows - 1) * ScreenColumns * 2, ScreenColumns);
}

const char* TerminalPageName() {
    static char name[3 * ScreenColumns + 1];
    *PutPageName(name, VideoShown()) = 0;
    return name;
}

// Which page waited, read from the screen, and what its message line (row
// 21, inside the frame) says. The terminal is given back first.
void TerminalOutOfKeys() {
    enum { MessageRow = 21 };
    char line[128 + 2 * ScreenColumns * 3];
    const uint8_t* s = VideoShown();
    bool framed = s[2 * ScreenColumns * 2] == 0xDA;
    char* o = TermPut(line, "Installation stopped: no more keys in the input.");
    char* text = TermPut(o, " Waiting on the page [");
    char* end = PutPageName(text, s);
    if (end != text) {
        o = TermPut(end, "]");
        text = TermPut(o, ", which says [");
        end = framed ? PutCells(text, s + (MessageRow * ScreenColumns + 1) * 2, ScreenColumns - 2)
                     : text;
        o = end != text ? TermPut(end, "]") : o;
        o = TermPut(o, ".");
    }
    *o++ = '\n';
    Finish(true);
    TermWriteAll(2, line, static_cast<size_t>(o - line));
}
