#include "platform/host/termkind.h"

#include <stdlib.h>

namespace {

// The types that differ from an xterm, matched on their start (the first
// match counts), their capabilities as a digit: those that cannot address
// the cursor (printing terminals, Emacs's shell buffer), the Linux console
// and GNU screen (no alternate screen; screen's is off unless configured),
// the VT100 line (no colours either) and ANSI types without the DEC set. Any
// other type is taken as an xterm: colours, the DEC set, an alternate screen.
const char Families[] =
    "0dumb\0" "0unknown\0" "0network\0" "0emacs\0" "0glasstty\0" "0printer\0" "0lpr\0"
    "0vt52\0" "5vt\0" "7linux\0" "7screen\0" "3ansi\0" "3cons\0" "3eterm\0" "3sun\0";

// The text after the last "." and before any "@" is UTF-8 (any case, dash or not).
bool NamesUtf8(const char* locale) {
    const char* codeset = nullptr;
    for (const char* p = locale; *p && *p != '@'; ++p)
        if (*p == '.') codeset = p + 1;
    if (!codeset) return false;
    const char* want = "utf8";
    for (const char* p = codeset; *p && *p != '@'; ++p) {
        if (*p == '-') continue;
        char c = *p >= 'A' && *p <= 'Z' ? static_cast<char>(*p + 32) : *p;
        if (c != *want++) return false;
    }
    return *want == 0;
}

}  // namespace

uint8_t TerminalKindOf(const char* term) {
    if (!term || !*term) return 0;
    uint8_t kind = TermAddressable | TermColour | TermDecGraphics | TermAltScreen;
    for (const char* f = Families; *f; ) {
        const char* name = f + 1;
        const char* t = term;
        while (*name && *name == *t) ++name, ++t;
        if (!*name) {
            kind = static_cast<uint8_t>(*f - '0');
            break;
        }
        while (*f) ++f;
        ++f;
    }
    for (const char* p = term; *p; ++p)
        if (*p == '-' && p[1] == 'm' && (p[2] == 0 || (p[2] == 'o' && p[3] == 'n' && p[4] == 'o')))
            kind &= static_cast<uint8_t>(~TermColour);
    return kind;
}

bool LocaleIsUtf8() {
    static const char* const names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
    for (const char* name : names) {
        const char* v = getenv(name);
        if (v && *v) return NamesUtf8(v);
    }
    return false;
}
