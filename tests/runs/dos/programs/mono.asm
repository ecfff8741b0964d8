; MONO.COM: a monochrome machine. The VGA BIOS sets mode 7 but leaves the
; equipment word saying colour; programs read the word to find B000h.
        bits 16
        org 100h
        mov ax, 40h
        mov es, ax
        or byte [es:10h], 30h   ; initial video mode: 80x25 monochrome
        mov ax, 0007h
        int 10h
        int 20h
