// Entry of the DOS program. DOS jumps here with CS = the load segment and
// DS = ES = the PSP. The data group follows the code at _code_paras
// paragraphs; the stack sits at its top, the release head after it.
        .code16
        .section .text.start, "ax", @progbits
        .globl _start
_start:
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
