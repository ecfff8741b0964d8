// The head buffer of the tools: the platform's head service over plain memory,
// so that the tools read and write the directory with release/directory.cpp.
#pragma once
#include <stdint.h>

uint8_t* ToolHead();   // HeadBufferSize bytes
