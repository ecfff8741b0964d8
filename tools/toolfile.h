// File helpers shared by the release tools: inputs opened without waiting on
// anything that is not a file, whole-file reads, and output that appears under
// its final name only once it is complete and never replaces what is not a
// plain, writable file.
#pragma once
#include <stdint.h>
#include <string>
#include <vector>

// A value for a line on standard error: control bytes shown as \xHH (the
// installer's own rule), so that a name cannot reach the terminal as a sequence.
std::string Shown(const std::string& value);

// "a folder", "a FIFO", "a device", ... for a mode that is not a regular file.
std::string KindOf(unsigned mode);

// Opens a regular file for reading; a FIFO, device, socket or folder is
// refused at once, by name. False with a message.
bool OpenInput(const std::string& path, int& fd, std::string& error);

// False with a message when the file cannot be read whole.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, std::string& error);

// False with a message when `path` exists and may not be replaced: a link, a
// device or anything else that is not a regular file (never followed), or a
// read-only file.
bool MayReplace(const std::string& path, std::string& error);

// Makes the folder unless it is there; false with a message when the name is
// taken by something else.
bool MakeFolder(const std::string& path, std::string& error);

// A "--help" or "-h" argument: the tool prints its usage on standard output.
bool AsksForHelp(int argc, char** argv);

// Writes to a temporary name in the target's folder; Commit fsyncs, sets the
// mode and renames it into place. Anything not committed is removed, also
// when SIGINT, SIGTERM or SIGHUP ends the tool.
class AtomicFile {
public:
    AtomicFile() = default;
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;
    ~AtomicFile();

    bool Open(const std::string& path, std::string& error);
    bool Write(const void* data, size_t n, std::string& error);
    bool Commit(unsigned mode, std::string& error);
    void Discard();

private:
    std::string target_;
    std::string temp_;
    int fd_ = -1;
    int slot_ = -1;
};
