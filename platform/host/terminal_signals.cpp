// Owns the signal handling: a fatal signal gives the terminal back and says
// what was left incomplete, a stop hands it over as an exit would, a resize
// or a continue asks for the repaint.
#include <errno.h>
#include <string.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "platform/host/files.h"
#include "platform/host/say.h"
#include "platform/host/terminal.h"
#include "platform/host/terminal_state.h"

// Fixed bytes, so the handler needs no formatting: stop any sequence (CAN),
// plain rendition, the terminal's own cursor shape, cursor shown, xterm's
// meta key mode put back (XTRESTORE), a fresh line below the page; on the
// alternate screen the terminal's own screen and cursor instead.
static const char SignalRestore[] = "\x18\x1b[0m\x1b[0 q\x1b[?25h\x1b[?1036r\x1b[25;1H\r\n";
static const char SignalRestoreAlt[] = "\x18\x1b[0m\x1b[0 q\x1b[?25h\x1b[?1036r\x1b[?1049l";

static void WriteRestore() {
    if (Term.altScreen) write(Term.showFd, SignalRestoreAlt, sizeof SignalRestoreAlt - 1);
    else write(Term.showFd, SignalRestore, sizeof SignalRestore - 1);
    Term.entered = 0;
}

static void OnWinch(int) { Term.resized = 1; }

// The stop handler, put back after each stop.
static struct sigaction StopAction;

// The handlers make only async-signal-safe calls: open, write, close,
// tcsetattr, ioctl, sigaction, raise. They run with SA_RESETHAND and
// SA_NODEFER, so a raise inside takes the default action at once. After a
// fatal signal the main code never resumes, so the shot may reuse the frame
// buffer.
static void OnFatalSignal(int sig) {
    if (Term.claimed) WriteRestore();
    if (Term.rawOn) {
        tcsetattr(Term.modesFd, TCSANOW, &Term.savedModes);
        ioctl(Term.modesFd, TCFLSH, TCIFLUSH);   // typed keys must not reach the shell
    }
    static const char interrupted[] = "Installation interrupted.";
    static const char incomplete[] = " was left incomplete.";
    write(2, interrupted, sizeof interrupted - 1);
    const char* name = HostOpenOutputName();
    if (name && *name) {
        write(2, " ", 1);
        HostSayValueZ(name);   // write() alone: safe here
        write(2, incomplete, sizeof incomplete - 1);
    }
    write(2, "\n", 1);
    TerminalShot();
    raise(sig);
}

// Continued after any stop: raw mode again, and the next flush repaints the
// page from screen memory (the shell has written over it meanwhile).
static void OnContinue(int) {
    int savedErrno = errno;
    if (Term.rawOn) tcsetattr(Term.modesFd, TCSANOW, &Term.rawModes);
    if (Term.holding) Term.resized = 1;
    errno = savedErrno;
}

// A stop request: the shell gets its terminal back as after an exit (modes,
// colours, cursor), then the default action stops the process right here.
static void OnStop(int sig) {
    int savedErrno = errno;
    if (Term.holding) WriteRestore();
    if (Term.rawOn) tcsetattr(Term.modesFd, TCSANOW, &Term.savedModes);
    raise(sig);
    // Continued, or never stopped (an orphaned process group ignores the stop).
    sigaction(sig, &StopAction, nullptr);
    OnContinue(sig);
    errno = savedErrno;
}

// Every signal whose default action ends the process, but for the two that
// stand for a failed write: ignored, the write fails and is reported as short.
static const uint8_t FatalSignals[] = {SIGTERM, SIGHUP,  SIGINT,    SIGQUIT, SIGSEGV, SIGBUS,
                                       SIGFPE,  SIGILL,  SIGABRT,   SIGTRAP, SIGSYS,  SIGUSR1,
                                       SIGUSR2, SIGALRM, SIGVTALRM, SIGPROF, SIGXCPU, SIGIO,
                                       SIGPWR,  SIGSTKFLT};

void TermInstallSignals() {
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
