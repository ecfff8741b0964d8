// Owns the console text as plain lines: before the takeover, and whenever
// standard output is not the terminal that shows the pages.
#include <string.h>

#include "platform/bios.h"
#include "platform/host/cp437.h"
#include "platform/host/terminal_state.h"

void TermEchoFlush() {
    TermWriteAll(1, Term.echo, Term.echoLen);
    Term.echoLen = 0;
}

void TermEchoAdd(const char* p, size_t n) {
    if (Term.echoLen + n > sizeof Term.echo) TermEchoFlush();
    memcpy(Term.echo + Term.echoLen, p, n);
    Term.echoLen += n;
}

// Pages without a terminal, or on the alternate screen: console lines as
// plain lines (kept for the terminal's own screen), anything else dropped.
static void PageLineEcho(uint8_t ch) {
    if (ch == 13) {
        Term.echoCR = true;
        return;
    }
    if (ch == 10) {
        if (Term.droppingLine || !Term.echoLen) {
            // An empty console line is no line of the run's own.
        } else if (Term.claimed && Term.altScreen) {
            if (Term.keptLen + Term.echoLen + 2 <= sizeof Term.kept) {
                memcpy(Term.kept + Term.keptLen, Term.echo, Term.echoLen);
                memcpy(Term.kept + Term.keptLen + Term.echoLen, "\r\n", 2);
                Term.keptLen += Term.echoLen + 2;
            }
        } else {
            TermEchoAdd("\n", 1);
            TermEchoFlush();
        }
        Term.echoLen = 0;
        Term.echoCR = Term.droppingLine = false;
        return;
    }
    if (Term.echoCR) {
        Term.echoCR = false;
        Term.echoLen = 0;   // back to the start of the line: what follows overwrites it
    }
    if (ch == 7 || ch == 8 || Term.droppingLine) return;
    char glyph[3];
    size_t n = TermPlainGlyph(ch, glyph);
    if (Term.echoLen + n + 1 > sizeof Term.echo) {
        Term.droppingLine = true;
        Term.echoLen = 0;
        return;
    }
    TermEchoAdd(glyph, n);
}

void BiosConsoleEcho(uint8_t ch) {
    if (Term.claimed && !Term.shownApart && !Term.altScreen) return;   // the screen memory shows it
    if (Term.pagesDrawn) {
        PageLineEcho(ch);
        return;
    }
    if (Term.echoCR) {
        Term.echoCR = false;
        if (ch == 10) {
            if (Term.outTty) TermEchoAdd("\r\n", 2);
            else TermEchoAdd("\n", 1);
            TermEchoFlush();
            return;
        }
        TermEchoAdd("\r", 1);
    }
    char glyph[3];
    switch (ch) {
    case 13: Term.echoCR = true; return;
    case 10: TermEchoAdd("\n", 1); TermEchoFlush(); return;
    case 7: if (Term.outTty) TermEchoAdd("\a", 1); return;
    case 8: TermEchoAdd("\b", 1); return;
    }
    TermEchoAdd(glyph, TermPlainGlyph(ch, glyph));
}
