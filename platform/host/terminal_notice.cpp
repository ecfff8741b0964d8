// Owns the size notice: put up in place of the page while the window is
// smaller than 80x25, typed keys held meanwhile.
#include <string.h>
#include <sys/ioctl.h>

#include "platform/host/terminal.h"
#include "platform/host/terminal_state.h"

void TermMeasure() {
    winsize ws;
    Term.tooSmall = false;
    if (ioctl(Term.showFd, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
        Term.tooSmall = ws.ws_row < ScreenRows || ws.ws_col < ScreenColumns;
        if (Term.tooSmall) {
            char* o = TermPut(Term.frame, "\x1b[0m\x1b[H\x1b[2J"
                                          "Please enlarge this window to at least 80x25.\r\nIt is now ");
            o = PutDecimal(o, ws.ws_col);
            *o++ = 'x';
            o = PutDecimal(o, ws.ws_row);
            o = TermPut(o, ".\r\nEsc or Ctrl+C cancels the installation; other keys wait.\r\n");
            TermWriteAll(Term.showFd, Term.frame, static_cast<size_t>(o - Term.frame));
        }
    }
}

bool TerminalKeysHeld() { return Term.holding && Term.tooSmall; }

void TerminalUnderNotice(const Text& line) {
    TermWriteAll(Term.showFd, reinterpret_cast<const char*>(line.c), line.len);
    TermWriteAll(Term.showFd, "\r\n", 2);
}
