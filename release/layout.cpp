#include "release/layout.h"

// Split after the length byte so a hex escape never swallows a letter of the name.
const uint8_t PayloadNames[EntryCount][NameSlotSize] = {
    "\x06" "VT.EXE",
    "\x0A" "VTUTIL.EXE",
    "\x08" "VT01.170",
    "\x08" "VT02.170",
    "\x08" "VT03.170",
    "\x08" "VT04.170",
    "\x08" "VT05.170",
    "\x07" "X00.EXE",
    "\x0B" "SAMPLES.ZIP",
    "\x0B" "SAMPLES.LST",
    "\x0A" "EXTRAS.ZIP",
    "\x0A" "EXTRAS.LST",
    "\x07" "READ.ME",
    "\x0B" "HISTORY.TXT",
    "\x06" "VT.HLP",
    "\x06" "VT.HLX",
    "\x0A" "VTLANG.DAT",
    "\x0B" "VTMODEM.DAT",
};
