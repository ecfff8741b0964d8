// File helpers shared by the release tools: whole-file reads, and output that
// appears under its final name only once it is complete.
#pragma once
#include <stdint.h>
#include <string>
#include <vector>

// False with a message when the file cannot be read whole.
bool ReadWholeFile(const std::string& path, std::vector<uint8_t>& out, std::string& error);

// Writes to a temporary name in the target's folder; Commit fsyncs, sets the
// mode and renames it into place. Anything not committed is removed.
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
};
