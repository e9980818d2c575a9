; A Master System program that XORs every byte of its 8 KiB cartridge RAM with 0x5A and then
; idles. The RAM is switched into 0x8000 by the Sega mapper's control register 0xFFFC.
; Assembled with GNU as for the Z80; the linker's binary output is the ROM.

        .equ    RAM_WINDOW, 0x8000
        .equ    RAM_BYTES, 8192
        .equ    XOR_VALUE, 0x5A
        .equ    MAPPER_CONTROL, 0xFFFC

        .text
        .org    0x0000
        di
        im      1
        ld      sp, 0xDFF0
        jp      main

        .org    0x0038
        reti                            ; interrupts stay off

        .org    0x0066
        retn                            ; the pause button

main:
        ld      a, 0x08                 ; cartridge RAM bank 0 at 0x8000
        ld      (MAPPER_CONTROL), a
        ld      hl, RAM_WINDOW
        ld      bc, RAM_BYTES
loop:
        ld      a, (hl)
        xor     XOR_VALUE
        ld      (hl), a
        inc     hl
        dec     bc
        ld      a, b
        or      c
        jr      nz, loop
        xor     a                       ; ROM back at 0x8000
        ld      (MAPPER_CONTROL), a
idle:
        jr      idle

        .org    0x7FF0
        .ascii  "TMR SEGA"
        .byte   0x00, 0x00
        .word   0x0000                  ; checksum (none checked here)
        .byte   0x00, 0x00, 0x00        ; product code and version
        .byte   0x4E                    ; export Master System, 64 KiB

        ; 64 KiB, so that emulators give it the Sega mapper, as they do every ROM past 32 KiB.
        .org    0xFFFF
        .byte   0xFF
