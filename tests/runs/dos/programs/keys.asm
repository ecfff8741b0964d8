; KEYS.COM TEXT: appends TEXT and Enter to the BIOS keyboard ring (int 16h,
; AH=05h), behind whatever waits there, for the shell to read after the batch.
        bits 16
        org 100h
        mov si, 81h
        mov bl, [80h]
        xor bh, bh
        lea di, [si+bx]         ; end of the command tail
skip:   cmp si, di
        jae push_cr
        cmp byte [si], ' '
        jne next
        inc si
        jmp skip
next:   cmp si, di
        jae push_cr
        mov cl, [si]
        inc si
        call push
        jmp next
push_cr:
        mov cl, 0Dh
        call push
        int 20h
push:   xor ch, ch              ; scan code 0, as the installer pushes
        mov ah, 05h
        int 16h
        ret
