/* Small model: the code in one segment linked at 0, the data group (read-only
   data, data, BSS, stack) in the next one, also linked at 0. The flat file
   that objcopy makes holds the code and then the initialised data; mkmz.py
   puts the MZ header in front and works out the memory to reserve. */
OUTPUT_FORMAT("elf32-i386")
OUTPUT_ARCH(i386)
ENTRY(_start)

STACK_SIZE = DEFINED(STACK_SIZE) ? STACK_SIZE : 0x2000;

SECTIONS
{
    .text 0 : AT(0) {
        KEEP(*(.text.start))
        *(.text .text.*)
        . = ALIGN(16);
    }
    _code_size = SIZEOF(.text);
    _code_paras = _code_size / 16;

    .data 0 : AT(_code_size) {
        /* Nothing may sit at offset 0: its address would read as a null pointer. */
        LONG(0) LONG(0) LONG(0) LONG(0)
        *(.rodata .rodata.*)
        *(.data .data.*)
        _init_start = .;
        *(.init_array .init_array.* .ctors .ctors.*)
        _init_end = .;
        . = ALIGN(16);
    }
    _data_size = SIZEOF(.data);

    .bss (NOLOAD) : {
        _bss_start = .;
        *(.bss .bss.*)
        *(COMMON)
        . = ALIGN(16);
        _bss_end = .;
    }

    .stack (NOLOAD) : {
        . += STACK_SIZE;
        _stack_top = .;
    }
    _group_paras = (_stack_top + 15) / 16;

    /DISCARD/ : {
        *(.comment) *(.note .note.*) *(.eh_frame .eh_frame_hdr) *(.debug*)
        *(.fini_array .fini_array.* .dtors .dtors.*)
    }
}

ASSERT(_code_size <= 0x10000, "code over 64 KB")
ASSERT(_stack_top <= 0xFFF0, "data group over 64 KB")
ASSERT(_init_end == _init_start, "global constructors need start-up code this program has not got")
