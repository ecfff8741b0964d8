// Entry of the DOS program. DOS jumps here with CS = the load segment and
// DS = ES = the PSP. The data group follows the code at _code_paras
// paragraphs; the stack sits at its top, the release head after it.
        .code16
        .section .text.start, "ax", @progbits
        .globl _start
_start:
        // 8086 instructions only until the processor is known to be an 80386
        // or later: the compiled code uses its 32-bit registers throughout.
        pushfw                  // the flags as DOS gave them
        pushfw
        popw    %ax
        andw    $0x0FFF, %ax
        pushw   %ax
        popfw
        pushfw
        popw    %ax
        andw    $0xF000, %ax
        cmpw    $0xF000, %ax
        je      OldCpu          // 8086, 8088, 80186: bits 12-15 always set
        orw     $0x7000, %ax
        pushw   %ax
        popfw
        pushfw
        popw    %ax
        testw   $0x7000, %ax
#ifdef VT_FORCE_OLD_CPU
        andw    $0, %ax         // test build: the message path on any processor
#endif
        jz      OldCpu          // 80286 in real mode: bits 12-14 always clear
        popfw
        jmp     Cpu386
OldCpu:
        popfw
        pushw   %cs
        popw    %ds
        movw    $OldCpuLine, %dx
        movb    $0x09, %ah
        int     $0x21
        movw    $0x4cc8, %ax    // exit code 200
        int     $0x21
        .globl  OldCpuLine, Cpu386
OldCpuLine:
        .ascii  "Vantrell installation requires an 80386 or later processor.\r\n$"
Cpu386:
        cld
        movw    %ds, %ax
        movw    %cs, %bx
        addw    $_code_paras, %bx
        cli
        movw    %bx, %ss
        movl    $_stack_top, %esp
        sti
        movw    %bx, %ds
        movw    %bx, %es
        // BSS first: the segment variables below live in it.
        movl    $_bss_start, %edi
        movl    $_bss_end, %ecx
        subl    %edi, %ecx
        movl    %eax, %edx
        xorl    %eax, %eax
        rep stosb
        // A known fill below the stack shows, later, how deep it went.
        movl    $_bss_end, %edi
        movl    $_stack_top, %ecx
        subl    %edi, %ecx
        movb    $0xA5, %al
        rep stosb
        movw    %dx, DosPspSeg
        movw    %bx, DosDataSeg
        addw    $_group_paras, %bx
        movw    %bx, DosHeadSeg
        // Compiled code takes 32-bit registers with zero upper halves for granted.
        xorl    %eax, %eax
        xorl    %ebx, %ebx
        xorl    %ecx, %ecx
        xorl    %edx, %edx
        xorl    %esi, %esi
        xorl    %edi, %edi
        xorl    %ebp, %ebp
        calll   DosMain
        movw    $0x4cff, %ax
        int     $0x21

        // Ctrl+Break (int 1Bh) and DOS's Ctrl+C (int 23h) are only recorded;
        // the program looks at BreakSeen where it can stop cleanly.
        .globl BreakHandler, CriticalHandler, BreakSeen
BreakHandler:
        movb    $1, %cs:BreakSeen
        iret
        // A critical error (int 24h) fails the call, which returns its error.
CriticalHandler:
        movb    $3, %al
        iret
BreakSeen: .byte 0

        // SS:SP across a child program (DosExec): DS is gone by then.
        .globl ExecSavedSs, ExecSavedSp
ExecSavedSs: .word 0
ExecSavedSp: .word 0

        .section .bss
        .globl DosPspSeg, DosDataSeg, DosHeadSeg
        .balign 2
DosPspSeg:  .skip 2
DosDataSeg: .skip 2
DosHeadSeg: .skip 2

        .section .note.GNU-stack, "", @progbits
