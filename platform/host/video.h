// The emulated display adapter and BIOS data area, and how the host's video,
// terminal and keyboard files reach one another.
#pragma once
#include <stdint.h>

enum {
    MonoSegment = 0xB000,
    ColourSegment = 0xB800,
    EquipmentColour = 0x0020,   // initial video mode 80 x 25 colour
    EquipmentMono = 0x0030,     // 80 x 25 monochrome
};

extern uint8_t BiosData[256];   // segment 40h

// video.cpp
bool VideoMonoShown();          // the equipment word selects the memory at B000h
const uint8_t* VideoShown();    // the memory the terminal shows
void VideoReset();              // blanks in attribute 7, cursor home, colour
void VideoCursor(uint8_t& row, uint8_t& column, bool& visible);
bool VideoCursorUnderline();    // the cursor's start line lies in the cell's lower half

// terminal.cpp
void TerminalChanged();         // a shown cell changed: flush now and then
void TerminalFlush();           // bring the terminal up to date
void TerminalClaim();
void TerminalEcho(uint8_t ch);
void TerminalBeep();
void TerminalRaw();             // keys are being read from the terminal
int TerminalInputFd();          // -1 when standard input is not a terminal
bool TerminalKeysHeld();        // the page does not fit the window: typed keys wait unread
long TerminalNowMs();           // a monotonic clock
[[noreturn]] void TerminalGiveUp(const char* line);   // restore, say why, exit 200
[[noreturn]] void TerminalOutOfKeys();   // give up, naming the page that waited
[[noreturn]] void TerminalCancel();   // Esc or Ctrl+C at the notice: ends the run as a cancel
void TerminalShot();            // the screen into $VANTRELL_SCREENS, unless unchanged

// keyboard.cpp
void KeyboardStart();           // take keys from standard input from now on
void KeyboardPoll();            // take what the terminal has typed, without waiting
void KeyboardAfterChild(bool enterAsLineFeed);   // take what was typed while a child ran
