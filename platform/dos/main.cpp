// The installer's entry on DOS: start.S has set up the segments.
#include "driver/run.h"

extern "C" void DosMain() { RunInstaller(); }
