// Child programs, the environment and the start command left in the ring.
#include "tests/platform/host/dos_fixture.h"

#include <pty.h>
#include <string.h>
#include <sys/wait.h>

#include "platform/keyring.h"

using Process = DosTest;

// A child that records where it ran, its arguments and the drives it saw.
static const char Recorder[] =
    "#!/bin/sh\n"
    "{ pwd -P; for a in \"$@\"; do printf '[%s]' \"$a\"; done; echo; echo \"$VANTRELL_DRIVES\"; } "
    ">> \"$(dirname \"$0\")/record.txt\"\n";

TEST_F(Process, ExecRunsTheNamedProgramInTheCurrentDirectory) {
    MakeFile("run.sh", Recorder, 0755);
    MakeFile("plain.txt", "not a program");
    MakeDir("Work");
    ASSERT_EQ(DosChDir(T("WORK")), 0);
    DosExec(T("C:\\RUN.SH"), T("/c  VT EXPORT   VANTREL.AUT >NUL"));
    EXPECT_EQ(Read("record.txt"),
              root + "/Work\n[/c][VT][EXPORT][VANTREL.AUT][>NUL]\nC=" + root + ";Z=/\n");

    // A host path is taken as it stands.
    unlink(Path("record.txt").c_str());
    DosExec(T(Path("run.sh")), T(""));
    EXPECT_EQ(Read("record.txt"), root + "/Work\n\nC=" + root + ";Z=/\n");

    // What cannot be started just returns.
    DosExec(T("C:\\NOSUCH.COM"), T("/c X"));
    DosExec(T("C:\\PLAIN.TXT"), T("/c X"));
    DosExec(T("C:\\WORK"), T(""));
}

TEST_F(Process, EnvironmentComesFromTheHost) {
    setenv("VT_TEST_VALUE", "C:\\COMMAND.COM", 1);
    Text v;
    DosGetEnv("VT_TEST_VALUE", v);
    EXPECT_EQ(Str(v), "C:\\COMMAND.COM");
    unsetenv("VT_TEST_VALUE");
    DosGetEnv("VT_TEST_VALUE", v);
    EXPECT_EQ(v.len, 0);
}

// Ends a copy of this process with DosExit after pushing keys, on a terminal
// or not; returns the copy's exit status, and what it wrote on the terminal.
static int ExitInChild(bool terminal, uint8_t code, const std::string& keys, std::string* shown = nullptr) {
    int master = -1;
    pid_t pid = terminal ? forkpty(&master, nullptr, nullptr, nullptr) : fork();
    if (pid == 0) {
        if (!terminal) {
            int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
        }
        for (char c : keys) RingPush(static_cast<uint8_t>(c), c ? 0 : 59);
        HostExitHook = nullptr;
        DosExit(code);
    }
    if (pid < 0) return -1;
    if (master >= 0) {
        char buf[256];
        for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0;)
            if (shown) shown->append(buf, static_cast<size_t>(n));
        close(master);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(Process, StartCommandRunsThroughComspecOnlyOnATerminal) {
    MakeFile("shell.sh", Recorder, 0755);
    MakeDir("VT");
    ASSERT_EQ(DosChDir(T("VT")), 0);
    const char* before = getenv("COMSPEC");
    std::string saved = before ? before : "";
    setenv("COMSPEC", "C:\\SHELL.SH", 1);
    struct Case {
        bool terminal;
        uint8_t code;
        std::string keys;
        const char* args;   // nullptr: nothing may run
        const char* next;   // a second line run after it
    } cases[] = {
        {true, 0, "VT\r", "[/c][VT]"},
        {true, 0, std::string("ab\0VT\rXY", 8), "[/c][abVT]"},   // typed ahead; an F1 is no character
        // a line typed during the install, an Enter alone, then the start command: in turn
        {true, 0, "DIR /W\r\rVT\r", "[/c][DIR][/W]", "[/c][VT]"},
        {true, 0, "VT", nullptr},                                // never entered
        {true, 200, "VT\r", nullptr},
        {false, 0, "VT\r", nullptr},
    };
    for (const Case& c : cases) {
        unlink(Path("record.txt").c_str());
        EXPECT_EQ(ExitInChild(c.terminal, c.code, c.keys), c.code) << c.keys;
        auto run = [&](const char* args) { return root + "/VT\n" + args + "\nC=" + root + ";Z=/\n"; };
        if (c.args)
            EXPECT_EQ(Read("record.txt"), run(c.args) + (c.next ? run(c.next) : "")) << c.keys;
        else
            EXPECT_FALSE(Exists("record.txt")) << c.keys;
    }
    if (before) setenv("COMSPEC", saved.c_str(), 1);
    else unsetenv("COMSPEC");
}

// Keys that cannot reach a command interpreter are not dropped in silence.
TEST_F(Process, StartCommandThatCannotRunIsReported) {
    MakeFile("plain.com", "MZ not a host program", 0755);
    MakeDir("VT");
    ASSERT_EQ(DosChDir(T("VT")), 0);
    const char* before = getenv("COMSPEC");
    std::string saved = before ? before : "";
    struct Case {
        const char* comspec;   // nullptr: not set
        const char* line;
    } cases[] = {
        {nullptr, "Start command \"VT\" not run: COMSPEC is not set.\r\n"},
        {"", "Start command \"VT\" not run: COMSPEC is not set.\r\n"},
        {"C:\\NOSUCH.COM", "Start command \"VT\" not run: COMSPEC \"C:\\NOSUCH.COM\" names no program.\r\n"},
        {"C:\\VT", "Start command \"VT\" not run: COMSPEC \"C:\\VT\" names no program.\r\n"},
        {"C:\\PLAIN.COM",
         "Start command \"VT\" not run: COMSPEC \"C:\\PLAIN.COM\" cannot be started.\r\n"},
    };
    for (const Case& c : cases) {
        if (c.comspec) setenv("COMSPEC", c.comspec, 1);
        else unsetenv("COMSPEC");
        std::string shown;
        EXPECT_EQ(ExitInChild(true, 0, "VT\r", &shown), 0) << c.line;
        // One line, after whatever the terminal's finish wrote.
        ASSERT_GE(shown.size(), strlen(c.line)) << shown;
        EXPECT_EQ(shown.substr(shown.size() - strlen(c.line)), c.line);
        EXPECT_EQ(shown.find("Start command"), shown.size() - strlen(c.line)) << shown;
    }
    if (before) setenv("COMSPEC", saved.c_str(), 1);
    else unsetenv("COMSPEC");
}
