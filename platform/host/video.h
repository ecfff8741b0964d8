// The emulated display adapter and the BIOS data area. The screen memories
// are the single truth: the terminal reads them here, nothing here knows it.
#pragma once
#include <stdint.h>

enum {
    ScreenRows = 25,
    ScreenColumns = 80,
    ScreenBytes = ScreenRows * ScreenColumns * 2,   // a character and an attribute per cell
    MonoSegment = 0xB000,
    ColourSegment = 0xB800,
    EquipmentColour = 0x0020,   // initial video mode 80 x 25 colour
    EquipmentMono = 0x0030,     // 80 x 25 monochrome
};

extern uint8_t BiosData[256];   // segment 40h

bool VideoMonoShown();          // the equipment word selects the memory at B000h
const uint8_t* VideoShown();    // the memory the terminal shows
void VideoReset();              // blanks in attribute 7, cursor home, colour
void VideoCursor(uint8_t& row, uint8_t& column, bool& visible);
bool VideoCursorUnderline();    // the cursor's start line lies in the cell's lower half

// Told after a cell of the shown memory changed; the terminal sets it to pace
// its output (nothing is told before that).
extern void (*VideoChanged)();
