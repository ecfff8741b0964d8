; MARK.COM: stays resident and times the installer from inside, with RDTSC
; (QEMU passes the host's time-stamp counter through). Hooks int 16h:
;   'K' when a read returns F10 (4400h): the integrity test or the
;       installation starts;
;   'P' at the first keyboard test after that F10 while the directory page's
;       title stands on row 15: the integrity test is over.
; Events (a type byte and the 8-byte counter) pile up in a table whose far
; address goes to 0040:00F0, the BIOS's inter-application area.
        bits 16
        cpu 586
        org 100h
        jmp install

MAXEV   equ 64
old16   dd 0
armed   db 0
count   dw 0
events  times MAXEV * 9 db 0

handler:
        cmp ah, 00h
        je read
        cmp ah, 10h
        je read
        cmp ah, 01h
        je poll
        cmp ah, 11h
        je poll
        jmp far [cs:old16]
read:   pushf
        call far [cs:old16]
        cmp ax, 4400h
        jne .done
        push ax
        mov al, 'K'
        call record
        mov byte [cs:armed], 1
        pop ax
.done:  iret
poll:   cmp byte [cs:armed], 0
        je .chain
        push ax
        push es
        mov ax, 0B800h
        mov es, ax
        cmp byte [es:15 * 160 + 11 * 2], 'D'
        jne .no
        cmp byte [es:15 * 160 + 12 * 2], 'I'
        jne .no
        cmp byte [es:15 * 160 + 13 * 2], 'R'
        jne .no
        cmp byte [es:15 * 160 + 17 * 2], 'O'         ; DIRECTORY TO INSTALL
        jne .no
        cmp byte [es:15 * 160 + 24 * 2], 'I'
        jne .no
        mov byte [cs:armed], 0
        mov al, 'P'
        call record
.no:    pop es
        pop ax
.chain: jmp far [cs:old16]

record:                         ; AL = type; keeps every register
        push bx
        push dx
        push eax
        push edx
        mov bx, [cs:count]
        cmp bx, MAXEV
        jae .full
        inc word [cs:count]
        mov dx, bx
        shl bx, 3
        add bx, dx              ; BX = count * 9
        mov [cs:events + bx], al
        rdtsc
        mov [cs:events + bx + 1], eax
        mov [cs:events + bx + 5], edx
.full:  pop edx
        pop eax
        pop dx
        pop bx
        ret

install:
        mov ax, 3516h
        int 21h
        mov [old16], bx
        mov [old16 + 2], es
        mov dx, handler
        mov ax, 2516h
        int 21h
        mov ax, 40h
        mov es, ax
        mov word [es:0F0h], count
        mov [es:0F2h], cs
        mov dx, install + 15
        shr dx, 4
        mov ax, 3100h
        int 21h
