// The installer's own checks of a release file and of its archive, run in
// this process through the stand-in, so a tool says exactly what the
// installer would.
#pragma once
#include <string>

enum class ReleaseVerdict { Valid, NotShortName, Unopenable, Empty, Invalid };

// What the installer does with the release file at start-up; `line` gets the
// line it writes for a refusal.
ReleaseVerdict CheckReleaseAsInstaller(const std::string& path, std::string& line);

// "VE170DO.ZIP" in the release's folder, found as DOS finds it (any case);
// empty when there is none.
std::string ArchiveBeside(const std::string& release);

// The integrity test as the location page runs it on the archive.
bool ArchivePassesAsInstaller(const std::string& archive);
