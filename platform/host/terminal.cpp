#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/host/clock.h"
#include "platform/host/cp437.h"
#include "platform/host/host.h"
#include "platform/host/keyboard.h"
#include "platform/host/presenter.h"
#include "platform/host/termkind.h"
#include "platform/host/terminal.h"
#include "platform/host/video.h"
#include "platform/keyring.h"

namespace {

enum {
    FrameEveryMs = 40,    // a busy program still shows its progress this often
};

bool OutTty;           // standard output is a terminal
bool InTty;            // standard input is a terminal: keys come from it
// Where the pages are shown: standard output when it is a terminal, else the
// controlling terminal when the keys come from one (output redirected), else nowhere.
volatile sig_atomic_t ShowFd = -1;
bool ShownApart;       // pages on the controlling terminal, console lines on standard output
int ModesFd = -1;      // the terminal whose modes change
termios SavedModes, RawModes;
bool HaveSavedModes;
volatile sig_atomic_t RawOn;
volatile sig_atomic_t Claimed;
bool PagesDrawn;       // a page has been drawn (whether or not it is shown)
bool DroppingLine;     // the console text since the last line end is not a line
volatile sig_atomic_t Resized;
bool Finished, Suspended, RawBeforeSuspend;
bool TooSmall;
volatile sig_atomic_t Holding;   // a page is shown: claimed, no child program, not finished
bool ShownMono;
uint8_t Kind;          // what TERM can do
Presenter Shown;
char Frame[FrameMax];
char Echo[512];
size_t EchoLen;
bool EchoCR;
long LastFrameMs;

// The cursor shapes: DOS's underline, blinking as an adapter's text cursor
// always does (DECSCUSR 3), and the terminal's own (DECSCUSR 0). Terminals
// without shapes (the Linux console) ignore the sequence whole.
const char UnderlineShape[] = "\x1b[3 q";
const char OwnShape[] = "\x1b[0 q";
const char* ShownShape;   // the shape sent last

// Fixed bytes, so the signal handler needs no formatting: stop any sequence
// (CAN), plain rendition, the terminal's own cursor shape, cursor shown, a
// fresh line below the page.
// On the alternate screen the terminal's own screen and cursor come back
// instead; on both, xterm's meta key mode is put back as it was (XTRESTORE).
const char SignalRestore[] = "\x18\x1b[0m\x1b[0 q\x1b[?25h\x1b[?1036r\x1b[25;1H\r\n";
const char SignalRestoreAlt[] = "\x18\x1b[0m\x1b[0 q\x1b[?25h\x1b[?1036r\x1b[?1049l";

// While the installer holds the terminal, Alt+digit comes as Esc and the
// digit in xterm too (metaSendsEscape, whose old value XTSAVE keeps), and
// the pages go on the alternate screen where the type has one, unless
// VANTRELL_KEEP_PAGE=1 asks for DOS's way: the last page stays.
bool AltScreen;
volatile sig_atomic_t Entered;
// On the alternate screen: the console lines since the first page, for the
// terminal's own screen once it comes back.
char Kept[1024];
size_t KeptLen;

void WriteRestore() {
    if (AltScreen) write(ShowFd, SignalRestoreAlt, sizeof SignalRestoreAlt - 1);
    else write(ShowFd, SignalRestore, sizeof SignalRestore - 1);
}

void WriteAll(int fd, const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = write(fd, p, n);
        if (w > 0) {
            p += w;
            n -= static_cast<size_t>(w);
        } else if (w < 0 && errno == EAGAIN) {
            pollfd pf = {fd, POLLOUT, 0};
            poll(&pf, 1, 100);
        } else if (w < 0 && errno != EINTR) {
            return;
        }
    }
}

char* Put(char* o, const char* z) {
    while (*z) *o++ = *z++;
    return o;
}

// A glyph of a plain line: UTF-8, or its ASCII look outside a UTF-8 locale.
uint8_t PlainGlyph(uint8_t ch, char* out) {
    if (Shown.charset == CharsetUtf8) return Cp437ToUtf8(ch, out);
    *out = static_cast<char>(Cp437SevenBit(ch, false));
    return 1;
}

void EchoFlush() {
    WriteAll(1, Echo, EchoLen);
    EchoLen = 0;
}

void EchoAdd(const char* p, size_t n) {
    if (EchoLen + n > sizeof Echo) EchoFlush();
    memcpy(Echo + EchoLen, p, n);
    EchoLen += n;
}

void SetRaw(bool on) {
    if (ModesFd < 0 || (RawOn != 0) == on) return;
    if (!HaveSavedModes) {
        if (tcgetattr(ModesFd, &SavedModes) != 0) return;
        HaveSavedModes = true;
    }
    if (on) {
        RawModes = SavedModes;
        RawModes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
        RawModes.c_iflag &=
            ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP | BRKINT);
        RawModes.c_cc[VMIN] = 1;
        RawModes.c_cc[VTIME] = 0;
        tcsetattr(ModesFd, TCSANOW, &RawModes);
    } else {
        tcsetattr(ModesFd, TCSANOW, &SavedModes);
    }
    RawOn = on;
}

void Measure() {
    winsize ws;
    TooSmall = false;
    if (ioctl(ShowFd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        TooSmall = ws.ws_row < ScreenRows || ws.ws_col < ScreenColumns;
        if (TooSmall) {
            char* o = Put(Frame, "\x1b[0m\x1b[H\x1b[2J"
                                 "Please enlarge this window to at least 80x25.\r\nIt is now ");
            o = PutDecimal(o, ws.ws_col);
            *o++ = 'x';
            o = PutDecimal(o, ws.ws_row);
            o = Put(o, ".\r\nEsc or Ctrl+C cancels the installation; other keys wait.\r\n");
            WriteAll(ShowFd, Frame, static_cast<size_t>(o - Frame));
        }
    }
}

const char ClearScreen[] = "\x1b[0m\x1b[H\x1b[2J";
// The takeover's clear goes out with the first page's cells, not as a blank
// screen of its own just before them.
bool ClearOwed;

void Paint(const char* prefix) {
    ClearOwed = false;
    bool mono = VideoMonoShown();
    if (mono != ShownMono) {
        ShownMono = mono;
        Shown.valid = false;
    }
    uint8_t row, column;
    bool visible;
    VideoCursor(row, column, visible);
    char* o = Put(Frame, prefix);
    const char* shape = VideoCursorUnderline() ? UnderlineShape : OwnShape;
    if (visible && shape != ShownShape) o = Put(o, ShownShape = shape);
    o += PresentFrame(Shown, VideoShown(), mono, row, column, visible, o);
    WriteAll(ShowFd, Frame, static_cast<size_t>(o - Frame));
    LastFrameMs = NowMs();
}

// Nothing of what the terminal shows is known any more; the notice goes up
// when the window is too small.
void Forget() {
    Resized = 0;
    ShownShape = OwnShape;   // as the terminal was handed over (or was left by a resize)
    PresenterForget(Shown);
    Measure();
}

// Everything again: the notice when the window is too small, else the page.
void Enter() {
    if (Entered) return;
    Entered = 1;
    if (AltScreen) WriteAll(ShowFd, "\x1b[?1036s\x1b[?1036h\x1b[?1049h", 24);
    else WriteAll(ShowFd, "\x1b[?1036s\x1b[?1036h", 16);
}

void Repaint() {
    Enter();
    Forget();
    if (!TooSmall) Paint(ClearScreen);
}

// Hands the terminal back with the cursor at the DOS cursor, or on a line of
// its own below the page.
void LeaveScreen(bool belowPage) {
    char* o = Put(Frame, "\x1b[0m\x1b[0 q\x1b[?25h");
    if (Entered) o = Put(o, AltScreen ? "\x1b[?1036r\x1b[?1049l" : "\x1b[?1036r");
    Entered = 0;
    if (AltScreen) {
        // The terminal's own screen is back, its cursor where it was.
    } else if (TooSmall) {
        // The notice ends with a line end: the shell goes on below it.
    } else if (belowPage) {
        o = Put(o, "\x1b[25;1H\r\n");
    } else {
        uint8_t row, column;
        bool visible;
        VideoCursor(row, column, visible);
        o = PutCursorMove(o, row, column);
        o = Put(o, "\x1b[J");   // what the shell writes below comes in its own colours
    }
    WriteAll(ShowFd, Frame, static_cast<size_t>(o - Frame));
}

char* Hex(char* o, uint8_t v) {
    static const char digits[] = "0123456789ABCDEF";
    *o++ = digits[v >> 4];
    *o++ = digits[v & 15];
    return o;
}

// A screen for tests and tools: 25 lines of 80 glyphs, 25 lines of 160 hex
// digits (the attributes), the cursor and the keys left in the ring.
size_t FormatDump() {
    const uint8_t* s = VideoShown();
    char* o = Frame;
    for (int i = 0; i < ScreenRows * ScreenColumns; ++i) {
        o += Cp437ToUtf8(s[i * 2], o);
        if (i % ScreenColumns == ScreenColumns - 1) *o++ = '\n';
    }
    for (int i = 0; i < ScreenRows * ScreenColumns; ++i) {
        o = Hex(o, s[i * 2 + 1]);
        if (i % ScreenColumns == ScreenColumns - 1) *o++ = '\n';
    }
    uint8_t row, column;
    bool visible;
    VideoCursor(row, column, visible);
    o = Put(o, "cursor ");
    o = PutDecimal(o, row);
    *o++ = ' ';
    o = PutDecimal(o, column);
    o = Put(o, visible ? " visible\nkeys" : " hidden\nkeys");
    uint16_t tail = BiosDataWord(RingTailWord);
    for (uint16_t slot = BiosDataWord(RingHeadWord); slot != tail;) {
        uint16_t key = BiosDataWord(slot);
        *o++ = ' ';
        o = Hex(o, static_cast<uint8_t>(key));
        o = Hex(o, static_cast<uint8_t>(key >> 8));
        slot = static_cast<uint16_t>(slot + 2 >= RingEnd ? RingStart : slot + 2);
    }
    *o++ = '\n';
    return static_cast<size_t>(o - Frame);
}

void WriteDump(const char* path, size_t n) {
    int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return;
    WriteAll(fd, Frame, n);
    close(fd);
}

void WriteScreenDump() {
    const char* path = getenv("VANTRELL_SCREEN");
    if (path && *path) WriteDump(path, FormatDump());
}

// $VANTRELL_SCREENS: each distinct screen that a page leaves or waits on, as
// <folder>/001.txt, 002.txt, ...
char ShotPath[1024];
size_t ShotDirLen;   // 0: no folder
unsigned ShotCount;
char LastShot[FrameMax];
size_t LastShotLen;

void ShotsFromEnv() {
    const char* dir = getenv("VANTRELL_SCREENS");
    size_t n = dir ? strlen(dir) : 0;
    if (n == 0 || n + 16 > sizeof ShotPath) return;
    mkdir(dir, 0777);
    memcpy(ShotPath, dir, n);
    ShotPath[n] = '/';
    ShotDirLen = n + 1;
}

void Finish(bool belowPage) {
    if (Finished) return;
    Finished = true;
    Holding = 0;
    if (Claimed && !Suspended) {
        TerminalFlush();
        LeaveScreen(belowPage);
        WriteAll(ShowFd, Kept, KeptLen);
    }
    if (PagesDrawn && (!OutTty || AltScreen)) EchoLen = 0;   // text without a line end is no console line
    else if (EchoCR) EchoAdd("\r", 1);
    EchoCR = false;
    EchoFlush();
    if (RawOn) {
        SetRaw(false);
        ioctl(ModesFd, TCFLSH, TCIFLUSH);   // half-read sequences must not reach the shell
    }
    WriteScreenDump();
    TerminalShot();
}

}  // namespace

// No allocation and no stdio, so the signal handler may take one too.
void TerminalShot() {
    if (!ShotDirLen) return;
    size_t n = FormatDump();
    if (n == LastShotLen && memcmp(Frame, LastShot, n) == 0) return;
    memcpy(LastShot, Frame, n);
    LastShotLen = n;
    char* o = ShotPath + ShotDirLen;
    unsigned k = ++ShotCount;
    if (k < 100) *o++ = '0';
    if (k < 10) *o++ = '0';
    strcpy(PutDecimal(o, k), ".txt");
    WriteDump(ShotPath, n);
}

namespace {

void OnWinch(int) { Resized = 1; }

// The stop handler, put back after each stop.
struct sigaction StopAction;

// The handlers make only async-signal-safe calls: open, write, close,
// tcsetattr, ioctl, sigaction, raise. They run with SA_RESETHAND and
// SA_NODEFER, so a raise inside takes the default action at once. After a
// fatal signal the main code never resumes, so the shot may reuse the frame
// buffer.
void OnFatalSignal(int sig) {
    if (Claimed) WriteRestore();
    if (RawOn) {
        tcsetattr(ModesFd, TCSANOW, &SavedModes);
        ioctl(ModesFd, TCFLSH, TCIFLUSH);   // typed keys must not reach the shell
    }
    static const char interrupted[] = "Installation interrupted.";
    static const char incomplete[] = " was left incomplete.";
    write(2, interrupted, sizeof interrupted - 1);
    const char* name = HostOpenOutputName();
    if (name && *name) {
        write(2, " ", 1);
        write(2, name, strlen(name));
        write(2, incomplete, sizeof incomplete - 1);
    }
    write(2, "\n", 1);
    TerminalShot();
    raise(sig);
}

// Continued after any stop: raw mode again, and the next flush repaints the
// page from screen memory (the shell has written over it meanwhile).
void OnContinue(int) {
    int savedErrno = errno;
    if (RawOn) tcsetattr(ModesFd, TCSANOW, &RawModes);
    if (Holding) Resized = 1;
    errno = savedErrno;
}

// A stop request: the shell gets its terminal back as after an exit (modes,
// colours, cursor), then the default action stops the process right here.
void OnStop(int sig) {
    int savedErrno = errno;
    if (Holding) {
        WriteRestore();
        Entered = 0;
    }
    if (RawOn) tcsetattr(ModesFd, TCSANOW, &SavedModes);
    raise(sig);
    // Continued, or never stopped (an orphaned process group ignores the stop).
    sigaction(sig, &StopAction, nullptr);
    OnContinue(sig);
    errno = savedErrno;
}

// Every signal whose default action ends the process, but for the two that
// stand for a failed write: ignored, the write fails and is reported as short.
const int FatalSignals[] = {SIGTERM, SIGHUP,  SIGINT,    SIGQUIT, SIGSEGV, SIGBUS,
                            SIGFPE,  SIGILL,  SIGABRT,   SIGTRAP, SIGSYS,  SIGUSR1,
                            SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,
                            SIGPWR,  SIGSTKFLT};

void InstallSignals() {
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sigemptyset(&sa.sa_mask);
    sa.sa_handler = SIG_IGN;
    sigaction(SIGPIPE, &sa, nullptr);
    sigaction(SIGXFSZ, &sa, nullptr);
    sa.sa_handler = OnFatalSignal;
    sa.sa_flags = SA_RESETHAND | SA_NODEFER;
    for (int sig : FatalSignals) sigaction(sig, &sa, nullptr);
    // The real-time signals; the C library refuses the two it keeps for itself.
    for (int sig = 32; sig < _NSIG; ++sig) sigaction(sig, &sa, nullptr);
    sa.sa_flags = 0;   // no SA_RESTART: these wake a waiting poll (for the repaint)
    sa.sa_handler = OnWinch;
    sigaction(SIGWINCH, &sa, nullptr);
    sa.sa_handler = OnContinue;
    sigaction(SIGCONT, &sa, nullptr);
    StopAction = sa;
    StopAction.sa_handler = OnStop;
    StopAction.sa_flags = SA_RESETHAND | SA_NODEFER;
    sigaction(SIGTSTP, &StopAction, nullptr);
}

bool EnvSet(const char* name, const char* value) {
    const char* v = getenv(name);
    return v && *v && (!value || strcmp(v, value) == 0);
}

// The clock is read at every change, not every so many: a gauge changes one
// cell in a long while, and each of those must reach the screen.
void OnScreenChanged() {
    if (!Claimed) return;
    long now = NowMs();
    if (now - LastFrameMs < FrameEveryMs) return;
    LastFrameMs = now;
    TerminalFlush();
    if (!TerminalKeysHeld()) KeyboardPump(0, false);   // typed keys reach the ring, as under DOS
}

}  // namespace

void HostTerminalStart() {
    VideoReset();
    OutTty = isatty(1);
    InTty = isatty(0);
    ModesFd = InTty ? 0 : OutTty ? 1 : -1;
    ShownApart = false;
    if (OutTty) {
        ShowFd = 1;
    } else if (InTty) {
        // Output to a file or a pipe while someone types: the pages go to the
        // terminal they are typing at, the console lines still to standard output.
        static int tty = -1;
        if (tty < 0) tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
        ShowFd = tty;
        ShownApart = tty >= 0;
    } else {
        ShowFd = -1;
    }
    Kind = TerminalKindOf(getenv("TERM"));
    Shown.charset = LocaleIsUtf8() ? CharsetUtf8 : Kind & TermDecGraphics ? CharsetDec : CharsetAscii;
    if (EnvSet("NO_COLOR", nullptr) || EnvSet("VANTRELL_MONO", "1") || !(Kind & TermColour)) {
        HostSetEquipment(EquipmentMono);
        BiosSetCursorType(11, 12);
    }
    AltScreen = OutTty && (Kind & TermAltScreen) && !EnvSet("VANTRELL_KEEP_PAGE", "1");
    ShotsFromEnv();
    InstallSignals();
    VideoChanged = OnScreenChanged;
    KeyboardStart(InTty ? 0 : -1);
}

bool HostInteractive() { return isatty(0) && isatty(1); }

void HostScreenReset() {
    SetRaw(false);
    VideoReset();
    Claimed = Holding = 0;
    Finished = Suspended = TooSmall = PagesDrawn = DroppingLine = false;
    Resized = 0;
    PresenterForget(Shown);
    EchoLen = KeptLen = 0;
    Entered = 0;
    EchoCR = false;
}

// A terminal that cannot move its cursor would get a screenful of escape
// sequences: the run stops before the first page, as a refusal.
[[noreturn]] static void RefuseTerminal() {
    static const char line[] = "VE170DO.EXE: TERM names no terminal that can show the pages; "
                               "to install unattended: VE170DO.EXE < KEYS > LOG (see README)\n";
    WriteAll(2, line, sizeof line - 1);
    DosExit(200);
}

// The page on the screen is about to go: keep it first, then take the
// terminal over from the plain lines of the start-up.
void VideoClaim() {
    TerminalShot();
    if (!OutTty || AltScreen) {
        // Without a terminal only whole console lines come out from the first
        // page on: what a page's clear leaves unfinished (the welcome fill) is dropped.
        if (!PagesDrawn) EchoFlush();
        PagesDrawn = true;
        EchoLen = 0;
        EchoCR = DroppingLine = false;
    }
    if (ShowFd < 0 || Claimed) return;
    if (!(Kind & TermAddressable)) RefuseTerminal();
    PagesDrawn = true;
    EchoFlush();
    EchoCR = DroppingLine = false;
    Claimed = Holding = 1;
    SetRaw(true);
    Enter();
    ShownMono = VideoMonoShown();
    Forget();
    ClearOwed = true;
    LastFrameMs = NowMs();   // the first page's cells come in one frame
}

void TerminalFlush() {
    if (!Claimed || ShownApart || (Suspended && !AltScreen)) EchoFlush();
    if (!Claimed || Suspended) return;
    if (Resized) Repaint();
    else if (!TooSmall) Paint(ClearOwed ? ClearScreen : "");
}

// Before the takeover, and always when standard output is not a terminal,
// the console output is plain text.
// Pages without a terminal: console lines as plain lines, anything else dropped.
void PageLineEcho(uint8_t ch) {
    if (ch == 13) {
        EchoCR = true;
        return;
    }
    if (ch == 10) {
        if (DroppingLine || !EchoLen) {
            // An empty console line is no line of the run's own.
        } else if (Claimed && AltScreen) {
            if (KeptLen + EchoLen + 2 <= sizeof Kept) {
                memcpy(Kept + KeptLen, Echo, EchoLen);
                memcpy(Kept + KeptLen + EchoLen, "\r\n", 2);
                KeptLen += EchoLen + 2;
            }
        } else {
            EchoAdd("\n", 1);
            EchoFlush();
        }
        EchoLen = 0;
        EchoCR = DroppingLine = false;
        return;
    }
    if (EchoCR) {
        EchoCR = false;
        EchoLen = 0;   // back to the start of the line: what follows overwrites it
    }
    if (ch == 7 || ch == 8 || DroppingLine) return;
    char glyph[3];
    size_t n = PlainGlyph(ch, glyph);
    if (EchoLen + n + 1 > sizeof Echo) {
        DroppingLine = true;
        EchoLen = 0;
        return;
    }
    EchoAdd(glyph, n);
}

void BiosConsoleEcho(uint8_t ch) {
    if (Claimed && !ShownApart && !AltScreen) return;   // the screen memory shows it
    if (PagesDrawn) {
        PageLineEcho(ch);
        return;
    }
    if (EchoCR) {
        EchoCR = false;
        if (ch == 10) {
            if (OutTty) EchoAdd("\r\n", 2);
            else EchoAdd("\n", 1);
            EchoFlush();
            return;
        }
        EchoAdd("\r", 1);
    }
    char glyph[3];
    switch (ch) {
    case 13: EchoCR = true; return;
    case 10: EchoAdd("\n", 1); EchoFlush(); return;
    case 7: if (OutTty) EchoAdd("\a", 1); return;
    case 8: EchoAdd("\b", 1); return;
    }
    EchoAdd(glyph, PlainGlyph(ch, glyph));
}

void BiosBeep() {
    if (!Claimed || Suspended) return;   // before the takeover the echo rang it
    TerminalFlush();
    WriteAll(ShowFd, "\a", 1);
}

void TerminalRaw() {
    if (InTty) SetRaw(true);
}

bool TerminalKeysHeld() { return Holding && TooSmall; }

void HostTerminalSuspend() {
    if (Finished) return;
    TerminalFlush();
    if (Claimed && !Suspended) LeaveScreen(false);
    RawBeforeSuspend = RawOn;
    SetRaw(false);
    Suspended = true;
    Holding = 0;
}

void HostTerminalResume() {
    if (Finished) return;
    Suspended = false;
    Holding = Claimed;
    if (RawBeforeSuspend) {
        SetRaw(true);
        KeyboardAfterChild(SavedModes.c_iflag & ICRNL);
    }
    if (Claimed) Repaint();
}

void HostTerminalFinish() { Finish(false); }

void TerminalUnderNotice(const char* line) {
    WriteAll(ShowFd, line, strlen(line));
    WriteAll(ShowFd, "\r\n", 2);
}

namespace {

// The text of a run of cells, without the blanks around it, as UTF-8.
char* PutCells(char* o, const uint8_t* cells, int n) {
    while (n > 0 && (cells[(n - 1) * 2] == ' ' || cells[(n - 1) * 2] == 0)) --n;
    int i = 0;
    while (i < n && cells[i * 2] == ' ') ++i;
    for (; i < n; ++i) o += PlainGlyph(cells[i * 2], o);
    return o;
}

// Restores the terminal, says why on standard error, exit 200.
[[noreturn]] void GiveUp(const char* line) {
    Finish(true);
    WriteAll(2, line, strlen(line));
    WriteAll(2, "\n", 1);
    DosExit(200);
}

}  // namespace

// Which page waited, read from the screen: a framed page by its status line
// (row 0) and its message line (row 21, inside the frame), the welcome
// screen by its bottom line.
void TerminalOutOfKeys() {
    enum { StatusWidth = 68, MessageRow = 21 };
    char line[128 + 2 * ScreenColumns * 3];
    const uint8_t* s = VideoShown();
    bool framed = s[2 * ScreenColumns * 2] == 0xDA;
    char* o = Put(line, "Installation stopped: no more keys in the input.");
    char* text = Put(o, " Waiting on the page [");
    char* end = framed ? PutCells(text, s, StatusWidth)
                       : PutCells(text, s + (ScreenRows - 1) * ScreenColumns * 2, ScreenColumns);
    if (end != text) {
        o = Put(end, "]");
        text = Put(o, ", which says [");
        end = framed ? PutCells(text, s + (MessageRow * ScreenColumns + 1) * 2, ScreenColumns - 2)
                     : text;
        o = end != text ? Put(end, "]") : o;
        o = Put(o, ".");
    }
    *o = 0;
    GiveUp(line);
}

