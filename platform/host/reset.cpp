// Owns the blank machine the tests start from: every piece of the stand-in
// reset, so it sits above them all.
#include "platform/host/disk.h"
#include "platform/host/drives.h"
#include "platform/host/files.h"
#include "platform/host/host.h"
#include "platform/host/terminal.h"

void HostReset() {
    HostCloseFiles();
    DrivesReset();
    HostSetFreeSpace(-1);
    HostSetParamCount(0);
    HostSetProgramPath(nullptr);
    HostScreenReset();
    HostKeyboardReset();
}
