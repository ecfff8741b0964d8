/*
 * Pins how a terminal is judged from its environment: TerminalKindOf turns a TERM value into a set
 * of capability bits, and LocaleIsUtf8 decides from three locale variables. The first test passes
 * its names as arguments. The second has to rewrite the process environment for each row, so it
 * ends by leaving a fixed UTF-8 setting behind.
 */
#include <gtest/gtest.h>
#include <stdlib.h>
#include "platform/host/termkind.h"

namespace {

const uint8_t Xterm = TermAddressable | TermColour | TermDecGraphics | TermAltScreen;
// Expected of linux and screen, and also of screen.xterm-256color despite the xterm inside its
// name.
const uint8_t NoAltScreen = TermAddressable | TermColour | TermDecGraphics;

TEST(TerminalKind, TypesAsTheTableGivesThem) {
    // Null, empty and dumb names get no bits, but an unfamiliar name gets the full Xterm set. Case
    // counts: eterm-color has only addressing and colour, Eterm has everything.
    const struct { const char* term; uint8_t kind; } table[] = {
        {nullptr, 0}, {"", 0}, {"dumb", 0}, {"emacs", 0}, {"unknown", 0}, {"vt52", 0},
        {"xterm", Xterm}, {"xterm-256color", Xterm}, {"screen.xterm-256color", NoAltScreen},
        {"tmux-256color", Xterm}, {"rxvt-unicode-256color", Xterm}, {"linux", NoAltScreen}, {"screen", NoAltScreen},
        {"xterm-kitty", Xterm}, {"some-new-terminal", Xterm},
        {"vt100", TermAddressable | TermDecGraphics}, {"vt220", TermAddressable | TermDecGraphics},
        {"xterm-mono", TermAddressable | TermDecGraphics | TermAltScreen}, {"vt100-m", TermAddressable | TermDecGraphics},
        {"ansi", TermAddressable | TermColour}, {"cons25", TermAddressable | TermColour},
        {"eterm-color", TermAddressable | TermColour}, {"Eterm", Xterm},
    };
    for (const auto& t : table) EXPECT_EQ(TerminalKindOf(t.term), t.kind) << (t.term ? t.term : "(unset)");
}

TEST(TerminalKind, TheLocaleCodesetDecidesUtf8) {
    const struct { const char* all; const char* ctype; const char* lang; bool utf8; } table[] = {
        {nullptr, nullptr, nullptr, false},        // no locale: C
        {"C", nullptr, "en_US.UTF-8", false},      // LC_ALL wins
        {"", "", "en_US.UTF-8", true},             // empty is unset
        {nullptr, "C.UTF-8", "C", true},
        {nullptr, nullptr, "de_DE.utf8", true},
        {nullptr, nullptr, "de_DE.ISO-8859-1", false},
        {nullptr, nullptr, "de_DE@euro", false},
        {nullptr, nullptr, "en_US.UTF-8@euro", true},
        {nullptr, nullptr, "POSIX", false},
        {nullptr, nullptr, "en_US", false},        // glibc gives ISO-8859-1
        {nullptr, nullptr, "en_US.UTF-16", false},
        {nullptr, nullptr, "en_US.utf", false},
    };
    for (const auto& t : table) {
        const char* names[] = {"LC_ALL", "LC_CTYPE", "LANG"};
        const char* values[] = {t.all, t.ctype, t.lang};
        // All three variables are set or removed for each row, so nothing carries over from the
        // row before or from the calling shell.
        for (int i = 0; i < 3; ++i) values[i] ? setenv(names[i], values[i], 1) : unsetenv(names[i]);
        EXPECT_EQ(LocaleIsUtf8(), t.utf8) << (t.all ? t.all : "-") << " " << (t.ctype ? t.ctype : "-")
                                          << " " << (t.lang ? t.lang : "-");
    }
    unsetenv("LC_ALL");
    unsetenv("LC_CTYPE");
    setenv("LANG", "C.UTF-8", 1);
}

}  // namespace
