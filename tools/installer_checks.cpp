#include "tools/installer_checks.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include "platform/dos.h"
#include "platform/host/drives.h"
#include "platform/host/host.h"
#include "platform/kit.h"
#include "release/image.h"
#include "release/integrity.h"
#include "screen/cells.h"

namespace {

// A blank machine whose Z: is the host root, as the installer sees it when
// no drive is mapped: every host path has a DOS name there.
void FreshMachine() {
    HostReset();
    KitStart();
    DetectDisplay();
}

// A path that realpath can't resolve, such as a missing file, comes back unchanged.
std::string Absolute(const std::string& path) {
    char real[PATH_MAX];
    return realpath(path.c_str(), real) ? real : path;
}

// "/tmp/A.ZIP" becomes "Z:\tmp\A.ZIP".
std::string DosNameOf(const std::string& hostPath) {
    std::string dos = "Z:";
    for (char c : Absolute(hostPath)) dos += c == '/' ? '\\' : c;
    return dos;
}

std::string BaseName(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string FolderOf(const std::string& path) {
    const std::string full = Absolute(path);
    const size_t slash = full.rfind('/');
    return slash == 0 ? "/" : full.substr(0, slash);
}

}  // namespace

ReleaseVerdict CheckReleaseAsInstaller(const std::string& path, std::string& line) {
    // Indexed by ReleaseVerdict, so the order must match the enum: Unopenable is 2, Empty 3,
    // Invalid 4.
    static const char* const lines[] = {"", "", "Unable to open release file", "Release file empty",
                                        "Release file invalid"};
    // The name tested is the one that links lead to, so a long-named link to an 8.3 file passes.
    if (!IsShortName(BaseName(Absolute(path)).c_str())) {
        line = "The release file \"" + BaseName(path) + "\" needs a DOS 8.3 name";
        return ReleaseVerdict::NotShortName;
    }
    FreshMachine();
    HostSetProgramPath(Absolute(path).c_str());
    ReleaseVerdict verdict;
    switch (LoadReleaseImage()) {
    case ReleaseValid: verdict = ReleaseVerdict::Valid; break;
    case ReleaseUnopenable: verdict = ReleaseVerdict::Unopenable; break;
    case ReleaseEmpty: verdict = ReleaseVerdict::Empty; break;
    default: verdict = ReleaseVerdict::Invalid; break;
    }
    if (ReleaseHandle > 0) DosClose(ReleaseHandle);
    ReleaseHandle = -1;
    line = lines[static_cast<int>(verdict)];
    return verdict;
}

std::string ArchiveBeside(const std::string& release) {
    FreshMachine();
    std::string folder = FolderOf(release);
    // The root is passed as "", giving "Z:", so that the backslash added next isn't doubled.
    Text pattern = TextOf(DosNameOf(folder == "/" ? "" : folder).c_str());
    TextAddChar(pattern, '\\');
    TextAdd(pattern, ArchiveName());
    SearchRec rec;
    if (!DosFindFirst(pattern, AttrArchive | AttrReadOnly, rec)) return "";
    char name[256], host[HostPathMax];
    TextToZ(pattern, name);
    if (!HostResolve(name, host, sizeof host)) return "";
    const size_t slash = release.rfind('/');
    // Keeps the caller's spelling of the folder and takes the name's case from the disk:
    // "out/VT.EXE" may give "out/ve170do.zip".
    return (slash == std::string::npos ? "" : release.substr(0, slash + 1)) + BaseName(host);
}

bool ArchivePassesAsInstaller(const std::string& archive) {
    struct stat st;
    // ArchivePasses takes the size as a 32-bit number, so a larger file is refused before the
    // cast.
    if (stat(archive.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > INT32_MAX) return false;
    FreshMachine();
    return ArchivePasses(TextOf(DosNameOf(archive).c_str()), static_cast<int32_t>(st.st_size));
}
