// The standard page: header, frame, status line, boxes, progress gauge, and
// the small text functions the pages use. Rows and columns are 0-based.
#pragma once
#include <stdint.h>
#include "platform/text.h"

Text SquashBlanks(const Text& text);
Text UpperText(const Text& text);
Text TrimField(const Text& text);
Text Replicate(uint8_t ch, uint8_t n);
Text PadTo(const Text& text, int16_t width);
Text CentreText(const Text& text);

void DrawFrame(int16_t row, int16_t column, int16_t innerHeight, uint8_t innerWidth);
void BoxedText(const Text& text, int16_t row, int16_t column);
void ShowStatus(const Text& text);
void ShowStatusZ(const char* text);
void DrawPageHeader(const char* title);
void DrawProgressBox(const char* title);
void SetProgress(uint8_t n);

// (done x 57) div total, kept within 0..57 whatever the sizes.
uint8_t GaugeCells(int32_t done, int32_t total);

enum { ProgressRow = 15, ProgressColumn = 12, ProgressCells = 57 };
