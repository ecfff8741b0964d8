// Lines the stand-in writes on standard error. A value (a setting, a file
// name, a command) is written whole, however long, with each control byte
// (00h-1Fh, 7Fh, 80h-9Fh) shown as \xHH, so that no value can reach the
// terminal as a sequence of its own. Only write() is used: safe in a signal handler.
#pragma once
#include <stddef.h>
#include <stdint.h>

void HostSay(const char* text);                  // the stand-in's own words
void HostSayValue(const char* value, size_t n);
void HostSayValueZ(const char* value);
// The escaped value into out (room bytes); the bytes written. What does not
// fit is left off, never half an escape.
size_t EscapeValue(const char* value, size_t n, char* out, size_t room);
// Two upper-case hex digits of v at o (the escapes, the screen dumps); past them.
char* PutHex(char* o, uint8_t v);
