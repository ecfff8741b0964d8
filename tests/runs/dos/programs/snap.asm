; SNAP.COM FILE: writes the BIOS data area (256 bytes from 0040:0000, the
; tick counter first read), the 4,000 bytes of the text screen (B000h when
; the equipment word says monochrome, else B800h) and the time-stamp counter
; as it was at the start (8 bytes) into FILE.
        bits 16
        cpu 586
        org 100h
        rdtsc
        mov [tsc], eax
        mov [tsc + 4], edx
        mov si, 81h
        mov bl, [80h]
        xor bh, bh
        mov byte [si+bx], 0     ; the tail ends in CR: make it ASCIIZ
skip:   cmp byte [si], ' '
        jne named
        inc si
        jmp skip
named:  mov dx, si
        mov ah, 3Ch
        xor cx, cx
        int 21h
        jc fail
        mov bx, ax
        mov ax, 40h
        mov cx, 256
        xor dx, dx
        call write
        mov ax, 40h
        mov es, ax
        mov ax, 0B800h
        mov cl, [es:10h]
        and cl, 30h
        cmp cl, 30h
        jne colour
        mov ax, 0B000h
colour: mov cx, 4000
        xor dx, dx
        call write
        mov ax, cs
        mov cx, 8
        mov dx, tsc
        call write
        mov ah, 3Eh
        int 21h
        mov ax, 4C00h
        int 21h
fail:   mov ax, 4C01h
        int 21h
write:  push ds                 ; write CX bytes from AX:DX to handle BX
        mov ds, ax
        mov ah, 40h
        int 21h
        pop ds
        ret
tsc:    dd 0, 0
