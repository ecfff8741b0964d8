// What the locale and the terminal type let the installer send: UTF-8 or
// seven bits, the DEC line-drawing set, colours, cursor addressing.
#pragma once
#include <stdint.h>

enum {
    TermAddressable = 1,   // moves the cursor with CSI row;column H
    TermColour = 2,        // the 16 ANSI colours
    TermDecGraphics = 4,   // ESC ( 0 selects the DEC special graphics set
    TermAltScreen = 8,     // CSI ? 1049 h/l: an alternate screen, the own one kept
};

// The capabilities of a TERM value (null or empty: none), from a short table
// of the types that are not xterm-like; "-mono" or "-m" in the name takes
// the colour away.
uint8_t TerminalKindOf(const char* term);

// The locale's codeset is UTF-8: the first non-empty of LC_ALL, LC_CTYPE and
// LANG names it after its '.' (up to any '@'); no locale, or a name without
// a codeset, is not UTF-8.
bool LocaleIsUtf8();
