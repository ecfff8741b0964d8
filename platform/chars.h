// The small character helpers every layer shares. ASCII only: DOS upper-cases
// names the same way and leaves the bytes from 80h up alone.
#pragma once
#include <stdint.h>

inline uint8_t UpperAscii(uint8_t c) { return c >= 'a' && c <= 'z' ? static_cast<uint8_t>(c - 32) : c; }
inline char UpperAscii(char c) { return static_cast<char>(UpperAscii(static_cast<uint8_t>(c))); }
// What separates the words of a command tail.
inline bool IsBlank(uint8_t c) { return c == ' ' || c == '\t'; }
