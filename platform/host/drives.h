// DOS drives over host folders: letters, a current directory per drive, and
// DOS names turned into host paths (shared by the host's DOS services).
#pragma once
#include <stddef.h>
#include <stdint.h>
#include "platform/chars.h"   // UpperAscii: the way DOS compares names
#include "platform/text.h"

enum {
    DriveCount = 26,
    DriveZ = 25,
    HostPathMax = 4096,
    DosNameMax = 254,   // what survives a short string with its NUL
};

// A DOS name resolved onto the host.
struct Resolved {
    char path[HostPathMax];
    uint8_t drive;
    bool exists;      // the named entry is there (a missing last part is created as given)
    bool device;      // NUL, CON, AUX, PRN, COMn, LPTn: path is /dev/null
    bool directory;   // it exists and is a directory
    bool link;        // the last part is a symbolic link, kept as itself (KeepLastLink)
};

// What a symbolic link in the last part means: readers go through it (inside
// the drive), writers get the link itself and refuse it or remove it.
enum LastLink { FollowLastLink, KeepLastLink };

// 0, or the DOS error: 2 for an empty name (3 when emptyIsPath), 3 for an
// unknown drive or a directory on the way that is missing, not a directory or
// a link that leads out of the drive's folder, 5 for a last part followed as a
// link that leads out of it. A name that ends in a separator must name an
// existing directory. The path holds no symbolic link but a kept last part.
int ResolveDos(const char* dosName, Resolved& r, bool emptyIsPath = false, LastLink last = FollowLastLink);
int ResolveText(const Text& name, Resolved& r, bool emptyIsPath = false, LastLink last = FollowLastLink);
// A DOS name in a host folder of the drive (one the walk reached), followed
// through links as a reader would: what a directory search reports.
int ResolveIn(uint8_t drive, const char* folder, const char* name, Resolved& r);
// Host paths whose spelling wins over any other case variant of theirs: the
// running program's file and the folder it started in, so that DOS's upper-case
// names of them lead back to them.
enum { PreferProgram, PreferStart, PreferCount };
void PreferHostPath(int which, const char* hostPath);

// Whether DOS would make the last part of a resolved name as a new entry: no
// wildcards, none of " * + , / : ; < = > ? [ \ ] | nor control characters, at
// most one dot and something before it. Long names and blanks pass, as on the host.
bool MakeableName(const Resolved& r);

// The drive table.
void DrivesReset();                         // only Z: = "/", current Z:\ .
void DrivesFromList(const char* list);      // "C=/folder;D=/other"
bool DriveMapped(uint8_t drive);
uint8_t CurrentDrive();
void SelectDrive(uint8_t drive);            // unmapped drives are ignored
const char* DriveDir(uint8_t drive);        // host-relative, '/'-separated, "" at the root
void SetDriveDir(uint8_t drive, const char* rel);
// Host path of a drive-relative folder, and of a drive's current directory.
void DrivePath(uint8_t drive, const char* rel, char* out, size_t size);
void DriveDirPath(uint8_t drive, char* out, size_t size);
// Drive and host-relative rest of an absolute host path (longest mapped folder,
// on a component boundary); false when no drive holds it.
bool HostToDrive(const char* hostPath, uint8_t& drive, const char*& rest);
// "C=/a;Z=/" for child programs.
void DrivesList(char* out, size_t size);

// A folder's entries read straight from the kernel: opendir would take its
// buffer from the heap. Not reentrant per reader; callers keep theirs static.
struct DirReader {
    int fd, pos, len;
    alignas(8) char buf[16384];   // holds struct dirent64 records
};
bool DirOpen(DirReader& d, const char* path);
const char* DirNext(DirReader& d);   // the next name; nullptr at the end, folder closed

// DOS error for an errno value.
int16_t DosError(int err);
bool SameNameIgnoringCase(const char* a, const char* b);
bool IsDeviceName(const char* component);
// A host name that is a valid 8.3 name (in any case): what a directory search reports.
bool IsShortName(const char* hostName);
