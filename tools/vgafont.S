// VGAFONT.COM: writes the VGA BIOS's own 8x16 text font to FONT.BIN in the
// current directory, the 256 glyphs of 16 scan lines each (int 10h, 1130h,
// BH=6 gives their address in ES:BP), then the cursor's first and last scan
// line as the CRT controller holds them for the pages' cursor type 6-7, which
// the BIOS scales to its 16-line cells. Exit code 0, or 1 when a write failed.
    .code16
    .text
    .globl _start
_start:
    movw $0x0003, %ax           // text mode 3: the BIOS's own state
    int $0x10
    movb $0x01, %ah             // cursor type 6-7, as the pages set it
    movw $0x0607, %cx
    int $0x10
    movw $0x3d4, %dx            // CRTC 0Ah and 0Bh: cursor start and end
    movb $0x0a, %al
    outb %al, %dx
    incw %dx
    inb %dx, %al
    movb %al, shape
    decw %dx
    movb $0x0b, %al
    outb %al, %dx
    incw %dx
    inb %dx, %al
    movb %al, shape + 1
    movw $0x1130, %ax           // ES:BP = the 8x16 font
    movb $6, %bh
    int $0x10
    movw $0x3c00, %ax           // create FONT.BIN
    xorw %cx, %cx
    movw $name, %dx
    int $0x21
    jc fail
    movw %ax, %bx
    pushw %ds                   // write 4096 bytes from ES:BP
    pushw %es
    popw %ds
    movw %bp, %dx
    movw $4096, %cx
    movb $0x40, %ah
    int $0x21
    popw %ds
    jc fail
    movw $2, %cx                // then the two scan lines
    movw $shape, %dx
    movb $0x40, %ah
    int $0x21
    jc fail
    movb $0x3e, %ah
    int $0x21
    movw $0x4c00, %ax
    int $0x21
fail:
    movw $0x4c01, %ax
    int $0x21

name:
    .asciz "FONT.BIN"
shape:
    .byte 0, 0
