; EXITVM.COM: flushes DOS's buffers and ends the virtual machine through
; QEMU's isa-debug-exit port (iobase F4h), so the disk image is complete.
        bits 16
        org 100h
        mov ah, 0Dh             ; disk reset: write every dirty buffer
        int 21h
        mov dx, 0F4h
        xor al, al
        out dx, al
hang:   hlt
        jmp hang
