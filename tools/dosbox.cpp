// A DOS program named on vtcmd's command line runs in DOSBox, the way the
// DOS tests run the DOS build: SDL's dummy drivers (no window, no sound), the
// stand-in's drives mounted as their letters, one more letter for a
// temporary folder that holds the batch, the program's output and its
// errorlevel (DOSBox's own exit code says nothing of it).
#include "tools/dosbox.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/host/drives.h"

namespace {

// Also the child's exit code in RunDosBox when chdir or execl fails.
const int CannotStart = 127;
const char* const Package = "dosbox";

// Walks the ':' list as a shell does: an empty item stands for the current folder. The "<=" lets a
// trailing colon count, so "/bin:" tries "/bin/dosbox", then "./dosbox". An empty result means no
// hit.
std::string Found(const std::string& hostPath, const char* name) {
    size_t at = 0;
    while (at <= hostPath.size()) {
        size_t end = hostPath.find(':', at);
        if (end == std::string::npos) end = hostPath.size();
        std::string path = (end > at ? hostPath.substr(at, end - at) : ".") + "/" + name;
        if (access(path.c_str(), X_OK) == 0) return path;
        at = end + 1;
    }
    return "";
}

// "C:\VT\VT.EXE" for a host path on a mapped drive other than Z:.
bool DosPathOf(const std::string& host, std::string& dos) {
    uint8_t drive;
    const char* rest;
    // Z: is refused because Config mounts only the letters below it, so a program there would have
    // no name inside DOSBox.
    if (!HostToDrive(host.c_str(), drive, rest) || drive == DriveZ) return false;
    // Drive numbers start at 0 for A:, so drive 2 with the rest "VT/VT.EXE" becomes
    // "C:\VT/VT.EXE", and the loop below turns the remaining slash.
    dos = std::string(1, static_cast<char>('A' + drive)) + ":\\" + rest;
    for (char& c : dos)
        if (c == '/') c = '\\';
    return true;
}

bool WriteFile(const std::string& path, const std::string& text) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = fwrite(text.data(), 1, text.size(), f) == text.size();
    // fclose comes first so that the file is closed even after a short write; buffered bytes may
    // reach the disk only here, so its result counts too.
    return fclose(f) == 0 && ok;
}

// Copies between descriptors until the end; false on an error.
bool Pump(int from, int to) {
    char buffer[65536];
    for (ssize_t n; (n = read(from, buffer, sizeof buffer)) != 0;) {
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        // write may take fewer bytes than asked, so the rest is offered again until the whole
        // block is out.
        for (ssize_t done = 0; done < n;) {
            ssize_t w = write(to, buffer + done, static_cast<size_t>(n - done));
            if (w < 0 && errno != EINTR) return false;
            if (w > 0) done += w;
        }
    }
    return true;
}

bool PumpFile(const std::string& path, int to) {
    int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0) return false;
    bool ok = Pump(fd, to);
    close(fd);
    return ok;
}

// Standard input that is a plain file (vtcmd's "<FILE") goes along as a file.
bool StdinIsFile() {
    struct stat st;
    return fstat(0, &st) == 0 && S_ISREG(st.st_mode);
}

// Builds RUN.BAT: DOS PATH, current drive and folder, the program with its redirections, then its
// errorlevel into RC.TXT. The order matters, since the program must start with the caller's
// surroundings in place.
std::string Batch(const std::string& dosProgram, const std::vector<std::string>& args, char spare,
                  bool withInput) {
    const std::string t = std::string(1, spare) + ":\\";
    std::string b = "@echo off\r\n";
    const char* path = getenv("PATH");
    // Only a PATH with ';' or a backslash is passed on; a host list such as "/usr/bin:/bin" would
    // mean nothing to DOS.
    if (path && (strchr(path, ';') || strchr(path, '\\'))) b += "set PATH=" + std::string(path) + "\r\n";
    const uint8_t drive = CurrentDrive();
    if (drive != DriveZ && DriveMapped(drive)) {
        std::string dir = DriveDir(drive);
        for (char& c : dir)
            if (c == '/') c = '\\';
        // The drive is switched first, because "cd" with no letter acts on the current drive.
        b += std::string(1, static_cast<char>('A' + drive)) + ":\r\ncd \\" + dir + "\r\n";
    }
    b += dosProgram;
    for (const std::string& a : args) b += " " + a;
    b += " >" + t + "OUT.TXT" + (withInput ? " <" + t + "IN.TXT" : "") + "\r\n";
    // Ascending: the last "set" that holds is the errorlevel.
    b += "set RC=0\r\n";
    // "if errorlevel N" holds for N and everything above it. With errorlevel 3 the lines for 1, 2
    // and 3 hold, so RC ends as 3; with 0 none holds and RC keeps its 0.
    for (int n = 1; n <= 255; ++n) b += "if errorlevel " + std::to_string(n) + " set RC=" + std::to_string(n) + "\r\n";
    // RC.TXT is written last, after the program has ended, and "exit" then closes DOSBox, which
    // RunDosBox is waiting for.
    b += "echo %RC%>" + t + "RC.TXT\r\nexit\r\n";
    return b;
}

// The [autoexec] section stays last: DOSBox runs the lines after it as commands, so the mounts and
// the batch are appended there.
std::string Config(char spare, const std::string& folder) {
    std::string c =
        "[sdl]\noutput=surface\n[dosbox]\nmemsize=16\n[cpu]\ncore=normal\ncycles=max\n"
        "[mixer]\nnosound=true\n[speaker]\npcspeaker=false\n[midi]\nmpu401=none\n[autoexec]\n";
    char root[HostPathMax];
    // Z: is left out because DOSBox keeps that letter for its own built-in drive.
    for (uint8_t d = 0; d < DriveZ; ++d) {
        if (!DriveMapped(d)) continue;
        DrivePath(d, "", root, sizeof root);
        c += "mount " + std::string(1, static_cast<char>('a' + d)) + " \"" + root + "\"\n";
    }
    c += "mount " + std::string(1, spare) + " \"" + folder + "\"\n";
    c += std::string(1, spare) + ":\nRUN.BAT\n";
    return c;
}

// Gives the exit code of a child that ended by itself, or -1 when a signal killed it or waiting
// failed.
int Wait(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A result of 0 or more says only that the child exited, not that the program ran; RunInDosBox
// learns that from RC.TXT.
int RunDosBox(const std::string& dosbox, const std::string& folder) {
    pid_t child = fork();
    if (child == 0) {
        // DOSBox's own messages go nowhere, so that they don't mix with the program's output,
        // which is copied from OUT.TXT afterwards.
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        if (chdir(folder.c_str()) != 0) _exit(CannotStart);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        unsetenv("DISPLAY");
        setenv("HOME", folder.c_str(), 1);   // DOSBox writes its own settings there
        const std::string conf = folder + "/dosbox.conf";
        execl(dosbox.c_str(), "dosbox", "-conf", conf.c_str(), "-noconsole", static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the stdio buffers inherited from the parent,
        // which would otherwise be written twice.
        _exit(CannotStart);
    }
    return child < 0 ? -1 : Wait(child);
}

// The temporary folder and what DOSBox left in it; links are removed, never followed.
void RemoveFolder(const std::string& folder) {
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* e = readdir(dir)) {
            if (strcmp(e->d_name, ".") == 0 || strcmp(e->d_name, "..") == 0) continue;
            const std::string path = folder + "/" + e->d_name;
            struct stat st;
            if (lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) RemoveFolder(path);
            else unlink(path.c_str());
        }
        closedir(dir);
    }
    // rmdir takes only an empty folder, so the entries go first, subfolders by recursion.
    rmdir(folder.c_str());
}

}  // namespace

bool IsDosProgram(const std::string& path, const char* head, size_t n) {
    if (n >= 2 && ((head[0] == 'M' && head[1] == 'Z') || (head[0] == 'Z' && head[1] == 'M'))) return true;
    // A .COM file has no signature, so its name decides, in any case. The length must exceed 4, so
    // a bare ".COM" doesn't count.
    return path.size() > 4 && strcasecmp(path.c_str() + path.size() - 4, ".COM") == 0;
}

// The code stays -1 until RC.TXT yields a number from 0 to 255, so any step that fails before that
// ends in one message and CannotStart.
int RunInDosBox(const std::string& program, const std::vector<std::string>& args,
                const std::string& hostPath) {
    const std::string dosbox = Found(hostPath, "dosbox");
    if (dosbox.empty()) {
        fprintf(stderr, "vtcmd: %s is a DOS program: running it needs DOSBox (package %s)\n",
                program.c_str(), Package);
        return CannotStart;
    }
    std::string dosProgram;
    if (!DosPathOf(program, dosProgram)) {
        fprintf(stderr, "vtcmd: %s is a DOS program on no drive DOSBox can mount\n", program.c_str());
        return CannotStart;
    }
    char spare = 0;
    // Takes the highest free letter below Z: and stops at D: (3), so A: to C: are never used. With
    // Y: mapped and X: free, the spare is X.
    for (uint8_t d = DriveZ - 1; d >= 3 && !spare; --d)
        if (!DriveMapped(d)) spare = static_cast<char>('A' + d);
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vtdosbox.XXXXXX";
    // mkdtemp replaces the X's in place, so it needs a writable, zero-terminated copy of the
    // pattern.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    // The letter is tested first, so without one no folder is made and returning here leaves
    // nothing behind.
    if (!spare || !mkdtemp(name.data())) {
        fprintf(stderr, "vtcmd: no room to run %s in DOSBox\n", program.c_str());
        return CannotStart;
    }
    // From here on the folder exists, so every path must run down to RemoveFolder.
    const std::string folder = name.data();
    const bool withInput = StdinIsFile();
    int code = -1;
    bool ready = WriteFile(folder + "/RUN.BAT", Batch(dosProgram, args, spare, withInput)) &&
                 WriteFile(folder + "/dosbox.conf", Config(spare, folder));
    // Input is copied to its end before DOSBox starts, since the child's descriptor 0 is
    // /dev/null.
    if (ready && withInput) {
        int in = open((folder + "/IN.TXT").c_str(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        ready = in >= 0 && Pump(0, in);
        if (in >= 0) close(in);
    }
    if (ready && RunDosBox(dosbox, folder) >= 0) {
        PumpFile(folder + "/OUT.TXT", 1);
        FILE* rc = fopen((folder + "/RC.TXT").c_str(), "rb");
        int n;
        if (rc && fscanf(rc, "%d", &n) == 1 && n >= 0 && n <= 255) code = n;
        if (rc) fclose(rc);
    }
    if (code < 0) fprintf(stderr, "vtcmd: DOSBox did not run %s\n", dosProgram.c_str());
    RemoveFolder(folder);
    return code < 0 ? CannotStart : code;
}
