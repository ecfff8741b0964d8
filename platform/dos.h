// What the installer asks of DOS (int 21h). Names are short strings handed to
// DOS with a NUL appended; one holding a control character (a NUL among them)
// or more than 254 characters is refused as a path not found (error 3). Sizes, positions and free space are signed 32-bit;
// a single transfer count is 16-bit. Every call returns; only DosExit ends.
#pragma once
#include <stdint.h>
#include "platform/text.h"

// DOS error codes the callers may see negated.
enum {
    DosErrFileNotFound = 2,
    DosErrPathNotFound = 3,
    DosErrAccessDenied = 5,
    DosErrInvalidHandle = 6,
};

// File attributes.
enum {
    AttrReadOnly = 0x01,
    AttrHidden = 0x02,
    AttrSystem = 0x04,
    AttrVolume = 0x08,
    AttrDirectory = 0x10,
    AttrArchive = 0x20,
};

// --- file handles (3Ch, 3Dh, 3Eh, 3Fh, 40h, 42h, 5701h) -------------------
int16_t DosOpen(const Text& name);            // 3Dh access 42h: handle >= 0, or -error
int16_t DosOpenRead(const Text& name);        // 3Dh access 40h (read only, deny none)
int16_t DosCreate(const Text& name);          // 3Ch attribute 20h: truncates; -error
void DosClose(int16_t handle);                // failures ignored
void DosSeek(int16_t handle, int32_t position);   // from the start; failures ignored
uint16_t DosRead(int16_t handle, uint16_t count, void* buffer);         // count read
uint16_t DosWrite(int16_t handle, uint16_t count, const void* buffer);  // count written
int16_t DosSetFileTime(int16_t handle, uint16_t time, uint16_t date);   // 0 or -error

// --- the block buffer: the payload and the archive pass through it -----------
// DOS moves at most one 16,384-byte chunk a call, so there the block is one
// chunk; the stand-in moves a run of chunks at once, which its file systems
// take for a fraction of the cost of as many small transfers.
extern uint8_t BlockBuffer[];
extern const int32_t BlockSize;   // a multiple of 16,384
int32_t DosReadBlock(int16_t handle, int32_t count);    // into BlockBuffer; count read
int32_t DosWriteBlock(int16_t handle, int32_t count);   // from BlockBuffer; count written

// --- directory search (4Eh/4Fh); the state lives in the record ------------
struct SearchRec {
    uint8_t state[280];   // the platform's own search state (DTA on DOS)
    uint8_t attr;         // the entry's attributes
    uint16_t time, date;  // packed DOS time and date
    int32_t size;
    char name[13];        // NAME.EXT, upper case, NUL-terminated
};
bool DosFindFirst(const Text& pattern, uint8_t attrMask, SearchRec& rec);
bool DosFindNext(SearchRec& rec);

// --- files and directories by name ------------------------------------------
int16_t DosDelete(const Text& name);                  // 0 or -error
int16_t DosRename(const Text& from, const Text& to);  // 0 or -error; target must not exist
int16_t DosSetAttr(const Text& name, uint8_t attr);   // 4301h; 0 or -error
int16_t DosMkDir(const Text& path);                   // one level; 0 or -error
int16_t DosChDir(const Text& path);                   // 0 or -error
void DosSetDrive(uint8_t drive);                      // 0 = A:; an invalid drive is ignored
uint8_t DosGetDrive();                                // 0 = A:
void DosCurrentDir(Text& out);                        // "C:\INSTALL", root "C:\"
int32_t DosFreeSpace();                               // current drive, DOS's 16-bit arithmetic

// --- the program and its environment ----------------------------------------
void DosProgramPath(Text& out);      // full path of the running program
uint8_t DosParamCount();
void DosGetEnv(const char* name, Text& out);   // empty when not set
// 4B00h, waits; the child's return code (4Dh), or -1 when it did not start.
int16_t DosExec(const Text& program, const Text& params);
uint8_t DosReadConsole();            // 07h: a character, or 0 then a scan code
// Ctrl+Break or Ctrl+C typed: the run stops at this safe point.
bool DosBreakSeen();
[[noreturn]] void DosExit(uint8_t code);
// How the run ends, told by the core just before DosExit with the console line
// that says so (and the directory's total as read), so that no platform has
// to read it back off the screen.
enum RunEnd { EndParameters, EndUnopenable, EndEmpty, EndInvalid, EndNoRoom, EndCancelled };
void DosRunEnds(uint8_t end, const Text& line, int32_t directoryTotal);
// The core's cancel, set once the run starts: a platform that must end the
// run as Esc would calls it.
extern void (*DosCancel)();

// --- the release head: 46,382 bytes in memory of their own (far on DOS) -----
enum { HeadBufferSize = 46382 };   // the release layout's HeadLength (asserted in release/)
uint16_t DosReadHead(int16_t handle, uint16_t count);   // into the head buffer from 0
uint8_t HeadPeek(uint16_t offset);
void HeadPoke(uint16_t offset, uint8_t value);
