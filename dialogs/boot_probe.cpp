/*
 * Searches CONFIG.SYS, in the root of the drive that COMSPEC names, for a DEVICE= line mentioning
 * X00. The answer stays in one flag, which reads false until ProbeBootConfig has run.
 */
#include "dialogs/dialogs.h"
#include "platform/dos.h"
#include "platform/textfile.h"
#include "screen/furniture.h"

static bool fossilLine = false;

bool BootConfigHasFossil() { return fossilLine; }

static bool LoadsFossil(const Text& line) {
    const Text squashed = SquashBlanks(UpperText(line));
    return TextIsZ(TextLeft(squashed, 7), "DEVICE=") && TextFind(squashed, "X00") >= 0;
}

void ProbeBootConfig() {
    // Cleared first, so a CONFIG.SYS that cannot be opened counts as no driver.
    fossilLine = false;
    Text shell;
    DosGetEnv("COMSPEC", shell);
    // The shell's drive and root: "C:\" for C:\COMMAND.COM.
    Text name = TextLeft(UpperText(SquashBlanks(shell)), 3);
    TextAddZ(name, "CONFIG.SYS");

    TextFile config;
    if (!TextOpenRead(config, name)) return;
    Text line;
    while (!TextEof(config)) {
        TextReadLine(config, line);
        if (LoadsFossil(line)) fossilLine = true;
    }
    TextClose(config);
}
