// vtcmd: the command interpreter that the Linux stand-in runs as COMSPEC.
//
//   vtcmd /c NAME ARGS... [>FILE] [>>FILE] [<FILE]
//
// NAME is found the way DOS finds a program: in the current folder, then in
// each folder of PATH; NAME.COM, then NAME.EXE unless NAME has an extension;
// every name compared without regard to case. Files unpacked from a DOS
// package carry no execute bit, so a program is started by what it holds:
// "#!" scripts through the interpreter named on their first line, ELF
// programs directly when executable, otherwise from an executable copy in a
// temporary folder (removed afterwards; the program then sees that copy as
// its own path); DOS programs run in DOSBox (tools/dosbox.cpp). When NAME is
// PKZIP and none is found, Info-ZIP's zip adds the files instead, with the
// DOS patterns expanded here.
//
// PATH is read as DOS would (';'-separated DOS folders, resolved through
// VANTRELL_DRIVES) when it looks like one, else as the host's ':' list. Host
// programs (zip, and what scripts call) are then looked for on the host's
// standard folders, which a DOS PATH names none of.
// The exit code is the program's; 0 when there is nothing to run.
#include <ctype.h>
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <limits.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/host/drives.h"
#include "platform/host/host.h"
#include "tools/cli.h"
#include "platform/text.h"
#include "tools/dosbox.h"
#include "tools/toolfile.h"

namespace {

const int NotFound = 1;
const int CannotStart = 127;
const int NothingToZip = 12;   // what zip and PKZIP give for "nothing to do"
// Where host programs are when PATH holds DOS folders.
const char* const HostDefaultPath = "/usr/local/bin:/usr/bin:/bin";

std::string Upper(std::string s) {
    for (char& c : s) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string Canonical(const std::string& path) {
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : path;
}

std::string Join(const std::string& folder, const std::string& name) {
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// --- DOS names onto host paths ----------------------------------------------------

// The installer's own reading of DOS names: the drives of VANTRELL_DRIVES, the
// current drive and folder from the host's, names looked up without regard to case.
class Drives {
public:
    Drives() {
        DrivesReset();
        DrivesFromList(getenv("VANTRELL_DRIVES"));
        held_ = HostEnterCurrentFolder();
        char buffer[PATH_MAX];
        DriveDirPath(CurrentDrive(), buffer, sizeof buffer);
        cwd_ = buffer;
    }

    // Whether the current folder is the one its DOS name leads to: a folder
    // swapped for a link while vtcmd started is not.
    bool Held() const { return held_; }

    // The host path of a DOS name; false for a drive that is not mapped or a
    // folder on the way that is not there (or that leads out of the drive).
    // Writers keep a link in the last part as itself; MayReplace then names it
    // and refuses, so nothing is written through one.
    // An entry of the current folder is named relative to it, so that what
    // opens it later (zip among them) reaches it from this very folder.
    bool Resolve(const std::string& name, std::string& host, LastLink last = FollowLastLink) const {
        Resolved r;
        if (ResolveDos(name.c_str(), r, false, last) != 0) return false;
        char path[PATH_MAX];
        ResolvedHostPath(r, path, sizeof path);
        host = !r.ownsDir && r.dir == CurrentFolderFd() && !r.device ? r.name : path;
        return true;
    }

    const std::string& Cwd() const { return cwd_; }

private:
    std::string cwd_;
    bool held_;
};

// --- the command line -------------------------------------------------------------

struct Redirect {
    std::string op;   // ">", ">>" or "<"
    std::string target;
};

struct Command {
    std::vector<std::string> words;
    std::vector<Redirect> redirects;
};

// Splits on blanks; '>' '>>' '<' take the next word as their target wherever they stand.
bool ParseLine(const std::string& line, Command& command, std::string& error) {
    size_t i = 0;
    auto blank = [](char c) { return c == ' ' || c == '\t'; };
    auto special = [](char c) { return c == '>' || c == '<' || c == '|'; };
    while (i < line.size()) {
        while (i < line.size() && blank(line[i])) ++i;
        if (i >= line.size()) break;
        if (line[i] == '|') {
            error = "pipes are not supported";
            return false;
        }
        std::string op;
        if (line[i] == '>' || line[i] == '<') {
            op = line.substr(i, line.compare(i, 2, ">>") == 0 ? 2 : 1);
            i += op.size();
            while (i < line.size() && blank(line[i])) ++i;
        }
        size_t start = i;
        while (i < line.size() && !blank(line[i]) && !special(line[i])) ++i;
        std::string word = line.substr(start, i - start);
        if (!op.empty()) {
            if (word.empty()) {
                error = "redirection without a file name";
                return false;
            }
            command.redirects.push_back({op, word});
        } else {
            command.words.push_back(word);
        }
    }
    return true;
}

bool IsDevice(const std::string& name, const char* device) {
    std::string base = name;
    size_t sep = base.find_last_of("\\/:");
    if (sep != std::string::npos) base = base.substr(sep + 1);
    base = Upper(base.substr(0, base.find('.')));
    return base == device;
}

bool ApplyRedirects(const Drives& drives, const std::vector<Redirect>& redirects, std::string& error) {
    for (const Redirect& r : redirects) {
        if (IsDevice(r.target, "CON")) continue;
        std::string host = "/dev/null";
        const bool in = r.op == "<";
        if (!IsDevice(r.target, "NUL") && !drives.Resolve(r.target, host, in ? FollowLastLink : KeepLastLink)) {
            error = "cannot use " + r.target;
            return false;
        }
        int fd = -1;
        if (host == "/dev/null") {
            fd = open(host.c_str(), r.op == "<" ? O_RDONLY : O_WRONLY);
        } else if (r.op == "<") {
            if (!OpenInput(host, fd, error)) return false;
        } else {
            // Only a plain, writable file is written: no device, FIFO or link.
            if (!MayReplace(host, error)) return false;
            fd = open(host.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | (r.op == ">>" ? O_APPEND : O_TRUNC), 0644);
        }
        if (fd < 0) {
            error = "cannot open " + r.target + ": " + strerror(errno);
            return false;
        }
        dup2(fd, r.op == "<" ? 0 : 1);
        close(fd);
    }
    return true;
}

// --- finding the program ------------------------------------------------------------

bool IsDosPath(const std::string& s) {
    return s.find(';') != std::string::npos || s.find('\\') != std::string::npos ||
           (s.size() >= 2 && s[1] == ':');
}

// The host's own search list: PATH unless it holds DOS folders.
std::string HostPath() {
    const char* path = getenv("PATH");
    if (!path) return HostDefaultPath;
    return IsDosPath(path) ? HostDefaultPath : path;
}

// Where to look, in order: the current folder, then PATH. DOS folders stay
// DOS names and host folders host paths, so that each candidate goes through
// the installer's own resolver, link rule and all.
std::vector<std::string> SearchFolders() {
    std::vector<std::string> folders{""};
    const char* path = getenv("PATH");
    if (!path) return folders;
    std::string s = path;
    const bool dos = IsDosPath(s);
    const char sep = dos ? ';' : ':';
    size_t at = 0;
    while (at <= s.size()) {
        size_t end = s.find(sep, at);
        if (end == std::string::npos) end = s.size();
        std::string item = s.substr(at, end - at);
        if (!item.empty() && !dos) item = Canonical(item);
        if (!item.empty() && (dos || item[0] == '/'))
            folders.push_back(dos ? item + (item.back() == '\\' ? "" : "\\") : Join(item, ""));
        at = end + 1;
    }
    return folders;
}

// The program a command names, as the installer resolves its COMSPEC: a link
// on the way is followed only where it stays in its drive.
bool FindProgram(const std::string& name, Resolved& found) {
    size_t sep = name.find_last_of("\\/:");
    std::string dirPart = sep == std::string::npos ? "" : name.substr(0, sep + 1);
    std::string file = name.substr(dirPart.size());
    if (file.empty()) return false;
    std::vector<std::string> candidates;
    if (file.find('.') != std::string::npos)
        candidates.push_back(file);
    else
        candidates = {file + ".COM", file + ".EXE"};
    const std::vector<std::string> folders = dirPart.empty() ? SearchFolders() : std::vector<std::string>{dirPart};
    for (const std::string& folder : folders)
        for (const std::string& candidate : candidates) {
            const std::string program = folder + candidate;
            if (ResolveProgram(program.c_str(), program.size(), found) == 0 && S_ISREG(found.st.st_mode))
                return true;
        }
    return false;
}

// --- starting it ----------------------------------------------------------------------

int WaitFor(pid_t child) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0)
        if (errno != EINTR) return CannotStart;
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return CannotStart;
}

// execvp over the host's own search list, whatever PATH holds.
void ExecOnHostPath(char** args) {
    const std::string list = HostPath();
    int found = ENOENT;
    size_t at = 0;
    while (at <= list.size()) {
        size_t end = list.find(':', at);
        if (end == std::string::npos) end = list.size();
        const std::string folder = end > at ? list.substr(at, end - at) : ".";
        execv(Join(folder, args[0]).c_str(), args);
        if (errno != ENOENT && errno != ENOTDIR) found = errno;
        at = end + 1;
    }
    errno = found;
}

// Runs argv[0] (searched on the host's folders when `search`) and gives its exit code.
// A host program gets the host's search list as its PATH.
// A resolved program is started as itself, from its held folder.
int Spawn(const std::vector<std::string>& argv, bool search, const Resolved* program = nullptr) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    // Like system(): a Ctrl+C is the child's to handle, not ours.
    struct sigaction ignore {}, oldInt {}, oldQuit {};
    ignore.sa_handler = SIG_IGN;
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGQUIT, &ignore, &oldQuit);
    pid_t child = fork();
    if (child == 0) {
        sigaction(SIGINT, &oldInt, nullptr);
        sigaction(SIGQUIT, &oldQuit, nullptr);
        const std::string hostPath = HostPath();
        setenv("PATH", hostPath.c_str(), 1);
        if (program)
            HostExecResolved(*program, args.data());
        else if (search)
            ExecOnHostPath(args.data());
        else
            execv(args[0], args.data());
        fprintf(stderr, "vtcmd: cannot start %s: %s\n", Shown(args[0]).c_str(), strerror(errno));
        _exit(CannotStart);
    }
    int code = child < 0 ? CannotStart : WaitFor(child);
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    return code;
}

bool CopyFile(int in, const std::string& to) {
    int out = open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0700);
    bool ok = in >= 0 && out >= 0;
    char buffer[65536];
    ssize_t n = 0;
    while (ok && (n = read(in, buffer, sizeof buffer)) > 0)
        ok = write(out, buffer, static_cast<size_t>(n)) == n;
    ok = ok && n == 0;
    if (out >= 0) ok = close(out) == 0 && ok;
    return ok;
}

// An ELF program without execute bit: run an executable copy, then remove it.
int RunCopy(int in, const std::string& program, std::vector<std::string> argv) {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/vtcmd.XXXXXX";
    std::vector<char> folder(pattern.begin(), pattern.end());
    folder.push_back('\0');
    if (!mkdtemp(folder.data())) {
        fprintf(stderr, "vtcmd: cannot make a temporary folder: %s\n", strerror(errno));
        return CannotStart;
    }
    std::string copy = Join(folder.data(), program.substr(program.rfind('/') + 1));
    int code = CannotStart;
    if (CopyFile(in, copy)) {
        argv[0] = copy;
        code = Spawn(argv, false);
    } else {
        fprintf(stderr, "vtcmd: cannot copy %s to %s\n", Shown(program).c_str(), Shown(copy).c_str());
    }
    unlink(copy.c_str());
    rmdir(folder.data());
    return code;
}

int RunProgram(const Resolved& found, const std::vector<std::string>& args) {
    char path[PATH_MAX];
    ResolvedHostPath(found, path, sizeof path);
    const std::string program = path;
    char head[512] = {};
    // Read from the very entry the resolver reached, not by its path.
    int fd = openat(found.dir, found.name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    ssize_t n = fd >= 0 ? pread(fd, head, sizeof head - 1, 0) : -1;
    if (n < 0) {
        fprintf(stderr, "vtcmd: cannot read %s: %s\n", Shown(program).c_str(), strerror(errno));
        if (fd >= 0) close(fd);
        return CannotStart;
    }
    std::vector<std::string> argv;
    int code = CannotStart;
    if (n >= 2 && head[0] == '#' && head[1] == '!') {
        // As the kernel reads it: the interpreter and at most one argument.
        std::string line(head + 2, strcspn(head + 2, "\n"));
        while (!line.empty() && (line.back() == '\r' || isspace(static_cast<unsigned char>(line.back()))))
            line.pop_back();
        size_t start = line.find_first_not_of(" \t");
        if (start == std::string::npos) {
            fprintf(stderr, "vtcmd: %s names no interpreter\n", Shown(program).c_str());
        } else {
            size_t end = line.find_first_of(" \t", start);
            argv.push_back(line.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end != std::string::npos) {
                size_t opt = line.find_first_not_of(" \t", end);
                if (opt != std::string::npos) argv.push_back(line.substr(opt));
            }
            argv.push_back(program);
            argv.insert(argv.end(), args.begin(), args.end());
            code = Spawn(argv, false);
        }
    } else if (n >= 4 && memcmp(head, "\x7f" "ELF", 4) == 0) {
        argv.push_back(program);
        argv.insert(argv.end(), args.begin(), args.end());
        code = found.st.st_mode & 0111 ? Spawn(argv, false, &found) : RunCopy(fd, program, argv);
    } else if (IsDosProgram(program, head, static_cast<size_t>(n))) {
        code = RunInDosBox(program, args, HostPath());
    } else {
        fprintf(stderr, "vtcmd: %s is not a program this host can start\n", Shown(program).c_str());
    }
    close(fd);
    return code;
}

// --- the PKZIP stand-in --------------------------------------------------------------

int ZipStandIn(const Drives& drives, const std::vector<std::string>& args) {
    std::string archive;
    std::vector<std::string> patterns;
    for (const std::string& a : args) {
        if (a[0] == '-' || a[0] == '/') {
            if (Upper(a) != "-A") {
                fprintf(stderr, "vtcmd: the PKZIP stand-in only adds files; %s is not supported\n", Shown(a).c_str());
                return 1;
            }
        } else if (archive.empty()) {
            archive = a;
        } else {
            patterns.push_back(a);
        }
    }
    if (archive.empty()) {
        fprintf(stderr, "vtcmd: PKZIP needs an archive name\n");
        return 1;
    }
    size_t sep = archive.find_last_of("\\/:");
    if (archive.find('.', sep == std::string::npos ? 0 : sep + 1) == std::string::npos) archive += ".ZIP";
    std::string archiveHost;
    if (!drives.Resolve(archive, archiveHost, KeepLastLink)) {
        fprintf(stderr, "vtcmd: cannot write %s\n", Shown(archive).c_str());
        return 1;
    }
    std::string error;
    if (!MayReplace(archiveHost, error)) {
        fprintf(stderr, "vtcmd: %s\n", Shown(error).c_str());
        return 1;
    }
    if (patterns.empty()) patterns.push_back("*.*");

    std::vector<std::string> files;
    for (const std::string& given : patterns) {
        size_t cut = given.find_last_of("\\/:");
        const std::string dirPart = cut == std::string::npos ? "" : given.substr(0, cut + 1);
        // A DOS search: 8.3 names only, hidden, system and folders left out.
        static Text pattern;
        static SearchRec rec;
        TextSetZ(pattern, given.c_str());
        for (bool more = DosFindFirst(pattern, 0, rec); more; more = DosFindNext(rec)) {
            std::string path;
            // The entry under its own name: a link the search showed lies in the drive.
            if (!drives.Resolve(dirPart + rec.name, path, KeepLastLink) || Canonical(path) == Canonical(archiveHost))
                continue;
            if (std::find(files.begin(), files.end(), path) == files.end()) files.push_back(path);
        }
    }
    if (files.empty()) return NothingToZip;
    std::vector<std::string> argv{"zip", "-q", "-j", archiveHost};
    argv.insert(argv.end(), files.begin(), files.end());
    return Spawn(argv, true);
}

// PKZIP, PKZIP.EXE or PKZIP.COM, with or without a folder.
bool IsPkzip(const std::string& name) {
    size_t sep = name.find_last_of("\\/:");
    std::string file = Upper(sep == std::string::npos ? name : name.substr(sep + 1));
    return file == "PKZIP" || file == "PKZIP.EXE" || file == "PKZIP.COM";
}

void Usage(FILE* to) {
    fprintf(to,
            "usage: vtcmd /c COMMAND [ARGS...] [>FILE|>>FILE|<FILE]\n"
            "Runs COMMAND as a DOS command interpreter would: found in the current folder,\n"
            "then on PATH, as NAME.COM or NAME.EXE in any case. The exit code is COMMAND's.\n"
            "  /?         print this help and exit (also --help)\n"
            "  --version  print the version and exit\n");
}

}  // namespace

int main(int argc, char** argv) {
    // The options come before the DOS command line, whose words are the program's.
    int first = 1;
    while (first < argc && argv[first][0] == 0) ++first;
    if (first < argc && strcmp(argv[first], "/?") == 0) {
        Usage(stdout);
        return 0;
    }
    if (first < argc && argv[first][0] == '-') {
        const CliTool tool = {"vtcmd", Usage, nullptr, 1};
        unsigned given = 0;
        char* options[] = {argv[0], argv[first], nullptr};
        CliParse(&tool, 2, options, &given);   // answers or refuses it
    }
    std::string line;
    for (int i = 1; i < argc; ++i) line += (i > 1 ? " " : "") + std::string(argv[i]);
    size_t start = line.find_first_not_of(" \t");
    if (start == std::string::npos) return CliMisuse("vtcmd", "missing operand: /c COMMAND");
    if (line.compare(start, 2, "/c") != 0 && line.compare(start, 2, "/C") != 0)
        return CliMisuse("vtcmd", "expected /c COMMAND, not '%s'", line.c_str() + start);

    Command command;
    std::string error;
    if (!ParseLine(line.substr(start + 2), command, error)) {
        fprintf(stderr, "vtcmd: %s\n", Shown(error).c_str());
        return 1;
    }
    if (command.words.empty()) return 0;
    const Drives drives;
    if (!drives.Held()) {
        fprintf(stderr, "vtcmd: the current folder is not the one its name leads to (swapped meanwhile); nothing run\n");
        return 1;
    }
    if (!ApplyRedirects(drives, command.redirects, error)) {
        fprintf(stderr, "vtcmd: %s\n", Shown(error).c_str());
        return 1;
    }
    const std::string name = command.words[0];
    const std::vector<std::string> args(command.words.begin() + 1, command.words.end());
    Resolved program;
    if (FindProgram(name, program)) return RunProgram(program, args);
    if (IsPkzip(name)) return ZipStandIn(drives, args);
    fprintf(stderr, "Bad command or file name\n");
    return NotFound;
}
