// The key sources: the bytes a terminal sends, a pipe or an answers file, or
// bytes a test gives, decoded and put into the BIOS keyboard ring. Nothing
// here draws or decides when to wait; the console (console.cpp) asks.
#pragma once
#include <stddef.h>
#include <stdint.h>

enum { EscapeWaitMs = 30 };   // a lone Esc is the Esc key once this long passes without more

void KeyboardReset();                         // no source, nothing half read, empty ring
void KeyboardStart(int terminalFd);           // keys from that terminal; -1: standard input
void KeyboardGive(const void* bytes, size_t n);   // keys as a pipe would bring them (copied)
bool KeyboardAtTerminal();
bool KeyboardEnded();                         // the source has nothing more
// The terminal's typed keys into the ring, waiting up to waitMs for the first
// byte; with mayWait also out the pause that tells a lone Esc.
void KeyboardPump(int waitMs, bool mayWait);
// While the page cannot be seen: typed bytes are read but held undecoded.
// True when they hold Ctrl+C or an Esc with nothing after it.
bool KeyboardHold(int waitMs);
// During the work: whether a Ctrl+C has been typed at the terminal (what is
// read meanwhile waits in the parser for the next key read).
bool KeyboardBreakTyped();
bool KeyboardFeedOne();                       // the next key of a pipe; false at its end
// What was typed while a child program had the terminal, into the ring.
void KeyboardAfterChild(bool enterAsLineFeed);
