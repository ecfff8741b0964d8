// What the installer asks of the PC BIOS and the video hardware.
#pragma once
#include <stdint.h>

uint16_t BiosEquipment();                               // int 11h
void BiosSetCursorType(uint8_t start, uint8_t end);     // int 10h, 01h
void BiosSetCursorPos(uint8_t row, uint8_t column);     // int 10h, 02h, 0-based, page 0
void BiosGetCursorPos(uint8_t& row, uint8_t& column);   // int 10h, 03h
void BiosSetBorder(uint8_t colour);                     // int 10h, 0Bh
void BiosBeep();                                        // the speaker, for character 7

// Text screen memory: 25 rows of 80 (character, attribute) cells at B000h or B800h.
uint8_t VideoPeek(uint16_t segment, uint16_t offset);
void VideoPoke(uint16_t segment, uint16_t offset, uint8_t value);
// A whole cell, character and attribute, in one write where the hardware
// allows (on a PC each write to screen memory is a trip to the adapter).
void VideoPokeCell(uint16_t segment, uint16_t offset, uint8_t ch, uint8_t attr);
// The program starts drawing full pages (DOS: nothing to do; a host that shows
// the screen memory elsewhere takes its display over from here on).
void VideoClaim();
// Every byte of standard output, for a host whose display is not yet the
// screen memory (DOS: nothing to do).
void BiosConsoleEcho(uint8_t ch);

// BIOS data area, segment 40h (the keyboard ring lives there).
uint16_t BiosDataWord(uint16_t offset);
void SetBiosDataWord(uint16_t offset, uint16_t value);
bool BiosKeyWaiting();                                  // int 16h, 01h
// Interrupts held off around a change the keyboard interrupt also makes
// (DOS: pushf and cli; resuming pops the flags saved).
uint16_t BiosHoldInterrupts();
void BiosResumeInterrupts(uint16_t flags);
