// The cell layer: 25 x 80 cells addressed by 0-based row and column, logical
// colours translated for the colour or the monochrome screen.
#pragma once
#include <stdint.h>
#include "platform/text.h"

enum {
    ColourNormal = 131,
    ColourHighlight = 132,
    ColourField = 212,
};

extern bool MonoScreen;
extern uint16_t ScreenSegment;

void DetectDisplay();
uint8_t MapColour(uint8_t code);
void PutText(const Text& text, uint8_t row, uint8_t column, uint8_t colour);
void PutTextZ(const char* text, uint8_t row, uint8_t column, uint8_t colour);
void PutChar(uint8_t ch, uint8_t row, uint8_t column, uint8_t colour);
uint8_t CellChar(int16_t row, int16_t column);
uint8_t CellAttr(int16_t row, int16_t column);
void PaintRun(uint8_t count, uint8_t row, uint8_t column, uint8_t colour);
void ShowCursor();
void HideCursor();
