// The host's handle table, as the rest of the stand-in needs it.
#pragma once

void HostCloseFiles();   // every open handle closed, no output file left
