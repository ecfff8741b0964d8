// The screen kit: window, cursor, cell writes, framed box, attribute mapping,
// console writer and keyboard buffer, over the BIOS and the screen memory.
// Rows and columns count from 1, as the kit takes them.
#pragma once
#include <stdint.h>
#include "platform/text.h"

extern uint8_t KitTextAttr;    // the kit's current text attribute

void KitStart();               // detect the display, take over the cursor, whole-screen window
bool KitMonoDisplay();         // the kit's own display detection: a monochrome adapter

void KitClearWindow();                                      // current attribute; cursor to top-left
void KitSetWindow(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2);   // columns x, rows y
void KitGotoXY(uint8_t x, uint8_t y);                       // relative to the window
void KitGotoXYAbs(uint8_t x, uint8_t y);                    // the whole screen
uint8_t KitWhereX();                                        // window-relative
uint8_t KitWhereY();
void KitDeleteLine();                                       // the cursor's line, within the window

// Straight into screen memory, cursor untouched.
void KitWrite(const Text& s, uint8_t row, uint8_t col, uint8_t attr);
// Byte 1 switches between attrs[0] and attrs[1] and takes no cell.
void KitWriteToggled(const Text& s, uint8_t row, uint8_t col, const uint8_t attrs[2]);
// Frame with the double horizontal lines: D5 B8 D4 BE, CD, B3; the inside is left alone.
void KitFrameBox(uint8_t x1, uint8_t y1, uint8_t x2, uint8_t y2, uint8_t frameAttr);

uint8_t KitMapAttr(uint8_t attr);       // colour: unchanged; monochrome: a visible mono attribute
void KitSetForeground(uint8_t colour);  // low nibble of the current attribute
void KitSetBorder(uint8_t colour);

bool KitKeyWaiting();
void KitPushKeys(const Text& s);        // first 16 characters, scan code 0, full ring drops

// Standard output: at the cursor, current attribute, wraps, scrolls the window, 7 beeps.
void KitOutChar(uint8_t ch);
void KitOut(const Text& s);
void KitOutZ(const char* z);
void KitOutLn(const Text& s);           // the text, then CR LF
void KitOutLnZ(const char* z);
