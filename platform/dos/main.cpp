// The installer's entry on DOS: start.S has set up the segments and checked
// the processor. DOS 3.0 is the first to give a program its own path, to know
// share modes on open and a Fail answer to a critical error.
#include "driver/run.h"
#include "platform/dos.h"
#include "platform/dos/extra.h"
#include "platform/dos/regs.h"

extern "C" void DosMain() {
    if (DosMajorVersion() < 3) {
        static const char line[] = "Vantrell installation requires DOS 3.0 or later.\r\n$";
        Regs r = {0x0900, 0, 0, Near(line), 0, 0};
        Int21(r);
        DosExit(200);
    }
    DosTakeInterrupts();
    RunInstaller();
}
