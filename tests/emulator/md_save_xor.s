| A Mega Drive program that XORs every byte of its 8 KiB save memory with 0x5A and then
| idles. The header declares the save memory as the odd bytes 0x200001-0x203FFF ("RA" F8 20).
| Assembled with GNU as for m68k; the linker's binary output is the ROM.

        .equ    SAVE_START, 0x200001
        .equ    SAVE_BYTES, 8192
        .equ    XOR_VALUE, 0x5A

        .text
        .org    0x000
        .long   0x00FFFE00              | initial stack pointer
        .long   start                   | initial program counter
        .rept   62
        .long   idle                    | every other exception
        .endr

        .org    0x100
        .ascii  "SEGA MEGA DRIVE "
        .ascii  "(C)KEST 2026.DEC"
        .ascii  "SAVE XOR TEST                                   "
        .ascii  "SAVE XOR TEST                                   "
        .ascii  "GM 00000000-00"
        .word   0x0000                  | checksum (none checked here)
        .ascii  "J               "
        .long   0x00000000, 0x0001FFFF  | ROM start and end
        .long   0x00FF0000, 0x00FFFFFF  | work RAM start and end
        .ascii  "RA"
        .byte   0xF8, 0x20              | battery-backed, odd bytes
        .long   0x00200001, 0x00203FFF  | save memory start and end
        .ascii  "            "
        .ascii  "                                        "
        .ascii  "JUE             "

        .org    0x200
start:
        move.w  #0x2700, %sr
        | The TMSS of later consoles wants "SEGA" written before the video chip is used.
        move.b  0xA10001, %d0
        andi.b  #0x0F, %d0
        beq.s   1f
        move.l  #0x53454741, 0xA14000
1:      move.b  #1, 0xA130F1            | save memory mapped in
        lea     SAVE_START, %a0
        move.w  #SAVE_BYTES - 1, %d0
2:      move.b  (%a0), %d1
        eori.b  #XOR_VALUE, %d1
        move.b  %d1, (%a0)
        addq.l  #2, %a0
        dbra    %d0, 2b
idle:   bra.s   idle

        .org    0x1FFFF
        .byte   0xFF
