// The program, its environment, child programs, exit and the start command.
#include "platform/chars.h"
#include "platform/dos.h"
#include "platform/host/advice.h"
#include "platform/host/disk.h"
#include "platform/host/drives.h"
#include "platform/host/files.h"
#include "platform/host/host.h"
#include "platform/host/listing.h"
#include "platform/host/keyboard.h"
#include "platform/host/say.h"
#include "platform/host/terminal.h"
#include "platform/keyring.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

void (*HostExitHook)(uint8_t code) = nullptr;

static uint8_t g_paramCount;
static char g_programPath[HostPathMax];   // empty: the running executable

void HostSetParamCount(uint8_t count) { g_paramCount = count; }

static void PreferProgramFile();

void HostSetProgramPath(const char* hostPath) {
    g_programPath[0] = 0;
    if (hostPath && strlen(hostPath) < sizeof g_programPath) strcpy(g_programPath, hostPath);
    PreferProgramFile();
}

// The host file of the running program; false when it cannot be told.
static bool ProgramFile(char* host) {
    if (g_programPath[0]) {
        if (!realpath(g_programPath, host)) strcpy(host, g_programPath);
        return true;
    }
    ssize_t n = readlink("/proc/self/exe", host, HostPathMax - 1);
    if (n <= 0) return false;
    host[n] = 0;
    return true;
}

// DOS names the program in upper case; that name must lead back to this very
// file (and folder) even where a case variant of it lies beside it.
static void PreferProgramFile() {
    char host[HostPathMax];
    PreferHostPath(PreferProgram, ProgramFile(host) ? host : nullptr);
}

// A closed standard descriptor would go to the next file opened: the release
// file read as keys, console lines written into a payload file. POSIX gives
// the lowest free descriptor, so each open lands on the one that is missing.
static void FillStandardFds() {
    for (int fd = 0; fd < 3; ++fd)
        if (!isatty(fd) && errno == EBADF) open("/dev/null", O_RDWR);
}

// DOS always gives the program an 8.3 name, and the release file is found
// again by it; a host name DOS could not give ("VE170DO (1).EXE") would be
// taken for another file or for none.
static void RequireShortName() {
    char host[HostPathMax];
    if (!ProgramFile(host)) return;
    PreferHostPath(PreferProgram, host);
    const char* name = host;
    for (const char* p = host; *p; ++p)
        if (*p == '/') name = p + 1;
    if (IsShortName(name)) return;
    HostSay("The release file \"");
    HostSayValueZ(name);
    HostSay("\" needs a DOS 8.3 name: rename it (e.g. VE170DO.EXE) and start it again.\n");
    exit(200);
}

// DOS hands over one command tail, the arguments joined with blanks, and
// counts its blank- or tab-separated words: an empty argument is none.
static uint8_t CountParams(int argc, char** argv) {
    int count = 0;
    for (int i = 1; i < argc; ++i) {
        bool word = false;
        for (const char* p = argv[i]; *p; ++p) {
            bool blank = IsBlank(static_cast<uint8_t>(*p));
            count += !blank && !word;
            word = !blank;
        }
    }
    return static_cast<uint8_t>(count > 255 ? 255 : count);
}

void HostStart(int argc, char** argv) {
    FillStandardFds();
    DrivesReset();
    RequireShortName();
    g_paramCount = CountParams(argc, argv);
    DrivesFromList(getenv("VANTRELL_DRIVES"));
    FreeSpaceFromEnv();
    char cwd[HostPathMax];
    if (getcwd(cwd, sizeof cwd)) HostEnterFolder(cwd);
    HostTerminalStart();
}

uint8_t DosParamCount() { return g_paramCount; }

void DosGetEnv(const char* name, Text& out) {
    const char* v = getenv(name);
    TextSetZ(out, v ? v : "");
}

// The executable as DOS would name it: upper case, on the drive whose folder
// holds it most closely.
void DosProgramPath(Text& out) {
    out.len = 0;
    char host[HostPathMax];
    uint8_t drive;
    const char* rest;
    if (!ProgramFile(host) || !HostToDrive(host, drive, rest)) return;
    TextAddChar(out, static_cast<uint8_t>('A' + drive));
    TextAddZ(out, ":\\");
    for (; *rest; ++rest) TextAddChar(out, static_cast<uint8_t>(*rest == '/' ? '\\' : UpperAscii(*rest)));
}

// --- child programs -------------------------------------------------------------
// A command did not reach a command interpreter: one line says so.
struct Value {
    const char* p;
    size_t n;
};

static void NotRun(const char* what, const Text& line, const char* why, Value comspec = {"", 0},
                   const char* more = "") {
    HostSay(what);
    HostSay(" \"");
    const uint8_t skip = line.len >= 3 && line.c[0] == '/' ? 3 : 0;   // without its "/c "
    HostSayValue(reinterpret_cast<const char*>(line.c + skip), line.len - skip);
    HostSay("\" not run: ");
    HostSay(why);
    HostSayValue(comspec.p, comspec.n);
    HostSay(more);
    HostSay(".\n");
}

// The parameter text split on blanks becomes argv[1..]; the child starts in
// the current directory of the current drive and sees the same drives. A
// child that cannot start says so, as what (the start command, a command).
static int16_t RunChild(const Resolved& program, const Text& params, Value comspec, const char* what) {
    char words[257];
    char* argv[130];
    int argc = 0;
    argv[argc++] = const_cast<char*>(comspec.p);   // as DOS names it
    size_t n = 0;
    for (uint16_t i = 0; i < params.len;) {
        while (i < params.len && (params.c[i] == ' ' || params.c[i] == '\t')) ++i;
        if (i >= params.len) break;
        argv[argc++] = words + n;
        while (i < params.len && params.c[i] != ' ' && params.c[i] != '\t') words[n++] = static_cast<char>(params.c[i++]);
        words[n++] = 0;
    }
    argv[argc] = nullptr;

    // putenv takes this storage as it is; setenv would copy it to the heap.
    static char drives[16 + DriveCount * 1030];
    memcpy(drives, "VANTRELL_DRIVES=", 16);
    DrivesList(drives + 16, sizeof drives - 16);
    putenv(drives);
    const int here = CurrentFolderFd();
    // A child may run for hours (the start command is the product itself):
    // its changes are not to pile up in the queue meanwhile.
    ListingForget(-1);

    // Like system(): Ctrl+C and Ctrl+\ are the child's to act on while it runs.
    struct sigaction ignore, oldInt, oldQuit;
    memset(&ignore, 0, sizeof ignore);
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGINT, &ignore, &oldInt);
    sigaction(SIGQUIT, &ignore, &oldQuit);
    pid_t pid = here < 0 ? -1 : fork();
    if (pid == 0) {
        // Ignored here, which a program would inherit.
        ignore.sa_handler = SIG_DFL;
        static const int inherited[] = {SIGINT, SIGQUIT, SIGPIPE, SIGXFSZ};
        for (int sig : inherited) sigaction(sig, &ignore, nullptr);
        // Keys that arrive through a pipe belong to the installer, not to its children.
        if (!isatty(0)) {
            int null = open("/dev/null", O_RDONLY);
            if (null >= 0) dup2(null, 0);
        }
        if (fchdir(here) == 0) HostExecResolved(program, argv);
        NotRun(what, params, "COMSPEC \"", comspec, "\" cannot be started");
        _exit(127);
    }
    int status = 0;
    while (pid > 0 && waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    sigaction(SIGINT, &oldInt, nullptr);
    sigaction(SIGQUIT, &oldQuit, nullptr);
    if (pid < 0 || !WIFEXITED(status) || WEXITSTATUS(status) == 127) return -1;
    return static_cast<int16_t>(WEXITSTATUS(status));
}

// The program is COMSPEC's value; when nothing runs, a line says why, where
// a child's own output would appear. The value is named whole, as set.
static int16_t RunThroughComspec(const Text& comspec, const Text& params, const char* what) {
    // The setting itself, whole (a text holds 255 characters).
    const char* env = getenv("COMSPEC");
    Value name = {reinterpret_cast<const char*>(comspec.c), comspec.len};
    if (env && strncmp(env, name.p, name.n) == 0) name = {env, strlen(env)};
    Resolved program;
    if (!comspec.len) NotRun(what, params, "COMSPEC is not set");
    else if (ResolveProgram(reinterpret_cast<const char*>(comspec.c), comspec.len, program) != 0) NotRun(what, params, "COMSPEC \"", name, "\" names no program");
    else return RunChild(program, params, name, what);
    return -1;
}

int16_t DosExec(const Text& program, const Text& params) {
    HostTerminalSuspend();
    int16_t code = RunThroughComspec(program, params, "Command");
    HostTerminalResume();
    return code;
}

// DOS would read the keys left in the ring as typed at its prompt, a line
// per carriage return: the host runs each line through COMSPEC instead, in
// the directory the installer left current (keys typed during the install
// come before the start command, as at a DOS prompt). With its output
// redirected a line would run blind, so it is only named.
static bool RunStartCommand(bool outputIsTerminal) {
    Text line = TextOf("/c ");
    uint8_t ch, scan;
    bool entered = false;
    while (!entered && RingPop(ch, scan)) {
        if (ch == '\r') entered = true;
        else if (ch != 0) TextAddChar(line, ch);
    }
    if (!entered) return false;
    if (line.len == 3) return true;   // an empty line: DOS shows its prompt again
    if (!outputIsTerminal) {
        NotRun("Start command", line, "standard output is not a terminal");
        return true;
    }
    Text comspec;
    DosGetEnv("COMSPEC", comspec);
    RunThroughComspec(comspec, line, "Start command");
    return true;
}

void (*DosCancel)();

void DosRunEnds(uint8_t end, const Text& line, int32_t directoryTotal) {
    AdviceRunEnds(end, line, directoryTotal);
    // A cancel while the size notice hides the page: the screen memory's line cannot be seen.
    if (KeyboardAtTerminal() && TerminalKeysHeld()) TerminalUnderNotice(line);
}

void DosExit(uint8_t code) {
    if (HostExitHook) HostExitHook(code);
    HostTerminalFinish();
    char release[HostPathMax];
    AdviseAtExit(code, ProgramFile(release) ? release : nullptr);
    // Keys typed at a terminal are what the ring stands for; from a pipe they stay in the dump.
    if (code == 0 && isatty(0))
        while (RunStartCommand(HostInteractive())) {
        }
    ListingForget(-1);   // a watch in place at the exit would make it wait
    exit(code);
}
