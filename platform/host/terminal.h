// The terminal: what the host's DOS layer and its console ask of it.
#pragma once
#include <stdint.h>
#include "platform/text.h"

void HostTerminalStart();     // from HostStart: which ends are terminals; nothing drawn yet
void HostTerminalSuspend();   // before a child program: flush, hand the terminal back
void HostTerminalResume();    // after it: raw mode again, repaint from screen memory
void HostTerminalFinish();    // at exit: flush, final screen stays, cursor below, modes restored,
                              // the screen written to $VANTRELL_SCREEN (and $VANTRELL_SCREENS) when set
bool HostInteractive();       // both standard input and output are terminals
void HostScreenReset();       // blank screen memories, cursor home, colour equipment word
void HostKeyboardReset();     // empty ring, no key source

// What the console (console.cpp) asks of the terminal while it waits for keys.
void TerminalFlush();         // bring the terminal up to date
void TerminalRaw();           // keys are being read from the terminal
bool TerminalKeysHeld();      // the page does not fit the window: typed keys wait
void TerminalShot();          // the screen into $VANTRELL_SCREENS, unless unchanged
const char* TerminalPageName();   // the page on the screen, by its status line
void TerminalOutOfKeys();      // the terminal given back, the page that waited named on stderr
void TerminalUnderNotice(const Text& line);   // a line under the notice, which hides the page

// The DOS name of a file made by DosCreate that is still open, or NULL.
// Safe to call from a signal handler.
const char* HostOpenOutputName();
