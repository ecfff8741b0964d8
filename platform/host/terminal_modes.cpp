// Owns the terminal's modes: raw while the installer reads keys, the saved
// ones given back.
#include "platform/host/terminal.h"
#include "platform/host/terminal_state.h"

// Switches between raw and saved modes; a request for the current state returns early. The modes
// are read once, before the first change, so what is given back is never the raw set.
void TermSetRaw(bool on) {
    if (!Term.hasModes || (Term.rawOn != 0) == on) return;
    if (!Term.haveSavedModes) {
        if (tcgetattr(Term.modesFd, &Term.savedModes) != 0) return;
        Term.haveSavedModes = true;
    }
    if (on) {
        Term.rawModes = Term.savedModes;
        // With ISIG off, Ctrl+C arrives as byte 3 to be read instead of raising SIGINT.
        Term.rawModes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ICANON | ISIG | IEXTEN);
        Term.rawModes.c_iflag &=
            ~static_cast<tcflag_t>(ICRNL | INLCR | IGNCR | IXON | ISTRIP | BRKINT);
        Term.rawModes.c_cc[VMIN] = 1;
        Term.rawModes.c_cc[VTIME] = 0;
        tcsetattr(Term.modesFd, TCSANOW, &Term.rawModes);
    } else {
        tcsetattr(Term.modesFd, TCSANOW, &Term.savedModes);
    }
    Term.rawOn = on;
}

void TerminalRaw() {
    if (Term.inTty) TermSetRaw(true);
}
