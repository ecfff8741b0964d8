// The installer as a Linux program.
#include "driver/run.h"
#include "platform/host/host.h"

__attribute__((used)) int main(int argc, char** argv) {
    HostStart(argc, argv);
    RunInstaller();
}

// The image's entry in place of the C library's start files (crt1, crti,
// crtbegin and their ends): the image has no constructors, destructors or
// profiling hooks for them to run, and leaving them out makes room. The C
// library still starts: its entry point gets main and the stack.
__asm__(
    ".globl _start\n"
    "_start:\n\t"
    "xor %ebp, %ebp\n\t"
    "mov %rdx, %r9\n\t"           // the dynamic linker's exit hook
    "pop %rsi\n\t"                // argc
    "mov %rsp, %rdx\n\t"          // argv
    "and $-16, %rsp\n\t"
    "push %rax\n\t"
    "push %rsp\n\t"               // the stack's end
    "xor %r8d, %r8d\n\t"
    "xor %ecx, %ecx\n\t"
    "mov $main, %rdi\n\t"
    "call __libc_start_main\n\t"
    "hlt");
