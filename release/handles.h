// The file-handle layer over DOS.
#pragma once
#include <stdint.h>
#include "platform/text.h"

int16_t OpenHandle(const Text& name);
// For a file that is only read: a read-only one opens too.
int16_t OpenReadHandle(const Text& name);
int16_t CreateHandle(const Text& name);
void CloseHandle(int16_t handle);
void SeekHandle(int16_t handle, int32_t position);
uint16_t ReadHandle(int16_t handle, uint16_t count, void* buffer);
uint16_t WriteHandle(int16_t handle, uint16_t count, const void* buffer);
// Up to BlockSize bytes into or out of the block buffer, with the same care.
int32_t ReadBlock(int16_t handle, int32_t count);
int32_t WriteBlock(int16_t handle, int32_t count);
