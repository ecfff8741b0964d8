// DOS drives over host folders: letters, a current directory per drive, and
// DOS names resolved onto held folder descriptors (shared by the host's DOS
// services). Nothing is looked up by host path: each drive's folder is a
// descriptor opened once, each drive's current directory a descriptor held
// while it is current, and every name is walked from the nearest of them one
// component at a time without following links, so a folder swapped for a
// link meanwhile is refused instead of followed.
#pragma once
#include <stddef.h>
#include <stdint.h>
#include <sys/stat.h>
#include "platform/chars.h"   // UpperAscii: the way DOS compares names
#include "platform/text.h"

enum {
    DriveCount = 26,
    DriveZ = 25,
    HostPathMax = 4096,
    DosNameMax = 254,   // what survives a short string with its NUL
    DirMax = 1024,      // a drive-relative folder
    EntryNameMax = 256,
};

// A DOS name resolved onto the host: the folder that holds it (a descriptor,
// closed with the record) and the host spelling of the entry in it, "." for
// the folder itself. The record is also where the walk stands while it walks.
struct Resolved {
    int dir = -1;
    bool ownsDir = false;
    uint8_t drive;
    bool inside;      // the walk stands in the drive's folder (rel is its path)
    bool exists;      // the named entry is there (a missing last part is created as given)
    bool device;      // NUL, CON, AUX, PRN, COMn, LPTn: /dev/null
    bool directory;   // it exists and is a directory
    bool link;        // the last part is a symbolic link, kept as itself (KeepLastLink)
    int links;        // links followed so far
    size_t relLen;
    char rel[DirMax];   // dir's path below the drive's folder, '/'-separated, "" at its root
    char name[EntryNameMax];
    struct stat st;     // the entry itself when it exists
    Resolved() = default;
    Resolved(const Resolved&) = delete;
    Resolved& operator=(const Resolved&) = delete;
    ~Resolved();
};

// What a symbolic link in the last part means: readers go through it (inside
// the drive), writers get the link itself and refuse it or remove it.
enum LastLink { FollowLastLink, KeepLastLink };

// 0, or the DOS error: 2 for an empty name (3 when emptyIsPath), 3 for an
// unknown drive, a name DOS would not take (a control character, more than
// 254 characters), a folder on the way that is missing, not a folder or a
// link that leads out of the drive's folder,; 5 for a last part followed as a link that leads
// out of it. A name that ends in a separator must name an existing directory.
int ResolveDos(const char* dosName, Resolved& r, bool emptyIsPath = false, LastLink last = FollowLastLink);
int ResolveText(const Text& name, Resolved& r, bool emptyIsPath = false, LastLink last = FollowLastLink);
// A name that must be a folder, resolved to the folder itself (name "."),
// through links inside the drive; what a change of directory takes.
int ResolveFolder(const Text& name, Resolved& r);
// The program a name gives (a DOS name, or a host path starting with "/" on
// the drive whose folder holds it): an existing entry that is neither a folder
// nor a device, reached by the same walk and the same link rule; 0 or the error.
int ResolveProgram(const char* name, size_t n, Resolved& r);
// What the record names as a host path, for messages and a child's argv[0].
void ResolvedHostPath(const Resolved& r, char* out, size_t size);
// Starts it in place of this process (returns only when that fails).
void HostExecResolved(const Resolved& program, char* const argv[]);
// "/proc/self/fd/N/name": the entry `name` of the folder held as fd (with an
// empty name, what fd itself holds), for the calls that have no *at form
// (extended attributes, modes, free space). The kernel takes the folder from
// the descriptor, so the string cannot lead elsewhere. One static buffer.
const char* AtPath(int fd, const char* name);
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
// A folder as ResolveFolder gives it becomes its drive's current directory,
// held from now on.
int16_t EnterFolder(const Resolved& r);
// The current directory's descriptor: the folder it was when it was entered,
// wherever it has been moved or whatever its name leads to since.
int CurrentFolderFd();
// Host path of a drive-relative folder, and of a drive's current directory.
void DrivePath(uint8_t drive, const char* rel, char* out, size_t size);
void DriveDirPath(uint8_t drive, char* out, size_t size);
// Drive and host-relative rest of an absolute host path (longest mapped folder,
// on a component boundary); false when no drive holds it.
bool HostToDrive(const char* hostPath, uint8_t& drive, const char*& rest);
// "C=/a;Z=/" for child programs.
void DrivesList(char* out, size_t size);

// DOS error for an errno value.
int16_t DosError(int err);
bool SameNameIgnoringCase(const char* a, const char* b);
bool IsDeviceName(const char* component);
// A host name that is a valid 8.3 name (in any case): what a directory search reports.
bool IsShortName(const char* hostName);
