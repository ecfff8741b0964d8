// The Linux stand-in's own controls: what the entry point sets up from the
// environment, and what tests use to arrange a run in-process.
#pragma once
#include <stddef.h>
#include <stdint.h>

// Entry: closed standard descriptors onto /dev/null, a program name that is
// not 8.3 refused (exit 200), the parameters counted from the arguments as DOS
// counts its command tail, drives from VANTRELL_DRIVES, the current directory
// from the host's, the terminal, signal handling.
void HostStart(int argc, char** argv);

// Tests: back to a blank machine (no drives but Z: = "/", blank screens,
// colour equipment word, empty ring, no key source, no parameters).
void HostReset();
void HostMapDrive(char letter, const char* hostFolder);   // current dir of that drive: root
// Make a host folder the current drive and directory (it must lie on a mapped drive).
bool HostEnterFolder(const char* hostFolder);
// The same for the process's own current folder; false also when the folder
// its path leads to is not the one the process stands in (swapped meanwhile).
bool HostEnterCurrentFolder();
void HostSetFreeSpace(long long bytes);                   // < 0: ask the filesystem
void HostSetParamCount(uint8_t count);
void HostSetProgramPath(const char* hostPath);            // default: /proc/self/exe
void HostSetEquipment(uint16_t word);                     // bits 4-5 = 3: monochrome
// Keys as a pipe would bring them: the same byte decoding, handed over when
// the program waits for a key. The bytes are copied.
void HostSetKeys(const void* bytes, size_t n);
// DosExit calls this first when set (tests longjmp out of it).
extern void (*HostExitHook)(uint8_t code);

// What the screen memory holds (4000 bytes at B000h or B800h) and the cursor.
const uint8_t* HostScreen(uint16_t segment);
void HostCursor(uint8_t& row, uint8_t& column, bool& visible);
// Host path of a DOS name as the stand-in resolves it (tests, tools).
bool HostResolve(const char* dosName, char* hostPath, size_t size);
