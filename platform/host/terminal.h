// How the host's DOS layer and its terminal layer meet.
#pragma once
#include <stdint.h>

void HostTerminalStart();     // from HostStart: which ends are terminals; nothing drawn yet
void HostTerminalSuspend();   // before a child program: flush, hand the terminal back
void HostTerminalResume();    // after it: raw mode again, repaint from screen memory
void HostTerminalFinish();    // at exit: flush, final screen stays, cursor below, modes restored,
                              // the screen written to $VANTRELL_SCREEN (and $VANTRELL_SCREENS) when set
bool HostInteractive();       // both standard input and output are terminals
void HostScreenReset();       // blank screen memories, cursor home, colour equipment word
void HostKeyboardReset();     // empty ring, no key source

// The DOS name of a file made by DosCreate that is still open, or NULL.
// Safe to call from a signal handler.
const char* HostOpenOutputName();
