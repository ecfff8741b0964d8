// VT.EXE of the DOS sample package: a stand-in for the product, small enough
// to ship in the sample release. "VT EXPORT FILE" writes a configuration
// export into FILE; a plain "VT" says it runs and leaves VTRAN.MRK behind,
// so a test can tell that the shell ran it after the installer.
#include "platform/dos.h"
#include "platform/dos/extra.h"
#include "platform/textfile.h"

static void Say(const Text& t) {
    DosWrite(1, t.len, t.c);
    DosWrite(1, 2, "\r\n");
}

static void WriteLines(const Text& name, const char* const* lines) {
    TextFile f;
    if (!TextCreate(f, name)) return;
    for (; *lines; ++lines) TextWriteLine(f, TextOf(*lines));
    TextClose(f);
}

extern "C" void DosMain() {
    Text verb, file;
    DosParam(1, verb);
    if (DosParamCount() >= 2 && TextIsZ(verb, "EXPORT")) {
        DosParam(2, file);
        static const char* const config[] = {
            "; Vantrell 1.70 (sample) configuration export",
            "SYSOP Sample Operator",
            "ADDRESS 9:999/999",
            "PORT 1",
            "BAUD 38400",
            nullptr,
        };
        WriteLines(file, config);
        DosExit(0);
    }
    Text dir;
    DosCurrentDir(dir);
    Text line = TextOf("Vantrell 1.70 (sample) is running in ");
    TextAdd(line, dir);
    Say(line);
    const char* const mark[] = {"VT ran", nullptr};
    WriteLines(TextOf("VTRAN.MRK"), mark);
    DosExit(0);
}
