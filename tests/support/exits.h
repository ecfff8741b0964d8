// Catching the installer's exits in-process: DosExit calls the host's exit
// hook, which jumps back here with the code.
#pragma once
#include <setjmp.h>
#include <stdint.h>

#include "platform/host/host.h"

namespace test_exits {

inline jmp_buf& ExitJump() {
    static jmp_buf jump;
    return jump;
}
inline int& ExitCode() {
    static int code;
    return code;
}
inline void CatchExit(uint8_t code) {
    ExitCode() = code;
    longjmp(ExitJump(), 1);
}

}  // namespace test_exits

// The exit code that fn ends the run with, or -1 when it returns.
template <typename Fn>
int RunToExit(Fn fn) {
    HostExitHook = test_exits::CatchExit;
    int code = -1;
    if (setjmp(test_exits::ExitJump()) == 0) fn();
    else code = test_exits::ExitCode();
    HostExitHook = nullptr;
    return code;
}
