// The installer as a Linux program.
#include "driver/run.h"
#include "platform/host/host.h"

__attribute__((used)) int main(int argc, char** argv) {
    HostStart(argc, argv);
    RunInstaller();
}

// The image's entry in place of the C library's start files and its
// __libc_start_main: the image has no constructors, destructors, exit
// handlers or profiling hooks for them to run, and leaving them out makes
// room. The dynamic linker has already set the C library up; it only needs
// the environment, which its time-zone code reads.
__asm__(
    ".globl _start\n"
    "_start:\n\t"
    "xor %ebp, %ebp\n\t"
    "pop %rdi\n\t"                       // argc
    "mov %rsp, %rsi\n\t"                 // argv
    "lea 8(%rsp,%rdi,8), %rdx\n\t"       // the environment, after argv's null
    "mov %rdx, __environ(%rip)\n\t"
    "push %rdi\n\t"                      // the stack aligned again for the call
    "call main\n\t"
    "hlt");
