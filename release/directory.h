// The one reader of the release directory: decoded from the head buffer and
// checked with the installer's rule, the reason named when it fails. The
// installer reads its own head; the tools link this file with a head buffer
// of their own (tools/toolhead.cpp), so no tool can pass what the installer refuses.
#pragma once
#include <stdint.h>
#include "release/layout.h"

// Why a directory is refused; the entry faults name FaultEntry.
enum DirectoryFault {
    DirectorySound,
    FaultShortFile,    // the file ends inside the head
    FaultLength,       // the total is not the file's length
    FaultTotal,        // the total ends inside the head
    FaultOffset,       // the entry does not start where the one before it ends
    FaultSize,         // the entry's size is negative
    FaultPastTotal,    // the entry runs past the total
    FaultShortTotal,   // the last entry ends before the total
    FaultCount,
};
extern uint8_t FaultEntry;
// What the tools print; the installer itself only says "Release file invalid".
extern const char* const FaultReason[FaultCount];

// The unscrambled directory, read in place from the head buffer.
int32_t DirectoryTotal();
int32_t EntrySize(uint8_t entry);     // entry 1..18
int32_t EntryOffset(uint8_t entry);
uint8_t EntryKey(uint8_t entry);      // the head byte at EntryKeyAt(entry)
uint16_t EntryKeyAt(uint8_t entry);   // entry * EntryKeyStride - 1
// Byte i (0..12) of the entry's name slot as the directory holds it.
uint8_t EntryNameByte(uint8_t entry, uint8_t i);

// Scrambles or unscrambles the directory bytes in place (46,000..46,381):
// each is XORed with a byte before the directory, so the XOR is its own inverse.
void UnscrambleDirectory();

// The installer's rule over an unscrambled directory of a file this long.
DirectoryFault CheckDirectory(int32_t fileLength);

// The packer's side: the names, the sizes, offsets back to back from the end
// of the head and the total, written in the clear (scramble afterwards).
void WriteDirectory(const int32_t sizes[EntryCount]);
