// Owns the page on the terminal: frames from screen memory, paced, the cursor
// and its shape, the repaint after a resize, the hand-back below the page.
#include "platform/bios.h"
#include "platform/host/clock.h"
#include "platform/host/keyboard.h"
#include "platform/host/terminal.h"
#include "platform/host/terminal_state.h"
#include "platform/host/video.h"

enum {
    FrameEveryMs = 40,    // a busy program still shows its progress this often
};

// The cursor shapes: DOS's underline, blinking as an adapter's text cursor
// always does (DECSCUSR 3), and the terminal's own (DECSCUSR 0). Terminals
// without shapes (the Linux console) ignore the sequence whole.
static const char UnderlineShape[] = "\x1b[3 q";
static const char OwnShape[] = "\x1b[0 q";

const char TermClearScreen[] = "\x1b[0m\x1b[H\x1b[2J";

static void Paint(const char* prefix) {
    Term.clearOwed = false;
    bool mono = VideoMonoShown();
    if (mono != Term.shownMono) {
        Term.shownMono = mono;
        Term.shown.valid = false;
    }
    uint8_t row, column;
    bool visible;
    VideoCursor(row, column, visible);
    char* o = TermPut(Term.frame, prefix);
    const char* shape = VideoCursorUnderline() ? UnderlineShape : OwnShape;
    if (visible && shape != Term.shownShape) o = TermPut(o, Term.shownShape = shape);
    o += PresentFrame(Term.shown, VideoShown(), mono, row, column, visible, o);
    TermWriteAll(Term.showFd, Term.frame, static_cast<size_t>(o - Term.frame));
    Term.lastFrameMs = NowMs();
}

// Nothing of what the terminal shows is known any more; the notice goes up
// when the window is too small.
void TermForget() {
    Term.resized = 0;
    Term.shownShape = OwnShape;   // as the terminal was handed over (or was left by a resize)
    PresenterForget(Term.shown);
    TermMeasure();
}

void TermEnter() {
    if (Term.entered) return;
    Term.entered = 1;
    if (Term.altScreen) TermWriteAll(Term.showFd, "\x1b[?1036s\x1b[?1036h\x1b[?1049h", 24);
    else TermWriteAll(Term.showFd, "\x1b[?1036s\x1b[?1036h", 16);
}

// Everything again: the notice when the window is too small, else the page.
void TermRepaint() {
    TermEnter();
    TermForget();
    if (!Term.tooSmall) Paint(TermClearScreen);
}

// Hands the terminal back: its own screen and cursor from the alternate
// screen, else the cursor at the DOS cursor with the rest of the screen in
// the terminal's own colours, or on a line of its own below the page.
void TermLeaveScreen(bool belowPage) {
    char* o = TermPut(Term.frame, "\x1b[0m\x1b[0 q\x1b[?25h");
    if (Term.entered) o = TermPut(o, Term.altScreen ? "\x1b[?1036r\x1b[?1049l" : "\x1b[?1036r");
    Term.entered = 0;
    if (Term.altScreen) {
        // The terminal's own screen is back, its cursor where it was.
    } else if (Term.tooSmall) {
        // The notice ends with a line end: the shell goes on below it.
    } else if (belowPage) {
        o = TermPut(o, "\x1b[25;1H\r\n");
    } else {
        uint8_t row, column;
        bool visible;
        VideoCursor(row, column, visible);
        o = PutCursorMove(o, row, column);
        o = TermPut(o, "\x1b[J");   // what the shell writes below comes in its own colours
    }
    TermWriteAll(Term.showFd, Term.frame, static_cast<size_t>(o - Term.frame));
}

void TerminalFlush() {
    if (!Term.claimed || Term.shownApart || (Term.suspended && !Term.altScreen)) TermEchoFlush();
    if (!Term.claimed || Term.suspended) return;
    if (Term.resized) TermRepaint();
    else if (!Term.tooSmall) Paint(Term.clearOwed ? TermClearScreen : "");
}

void BiosBeep() {
    if (!Term.claimed || Term.suspended) return;   // before the takeover the echo rang it
    TerminalFlush();
    TermWriteAll(Term.showFd, "\a", 1);
}

// The clock is read at every change, not every so many: a gauge changes one
// cell in a long while, and each of those must reach the screen.
void TermPaced() {
    if (!Term.claimed) return;
    long now = NowMs();
    if (now - Term.lastFrameMs < FrameEveryMs) return;
    Term.lastFrameMs = now;
    TerminalFlush();
    if (!TerminalKeysHeld()) KeyboardPump(0, false);   // typed keys reach the ring, as under DOS
}
