/*
 * Builds a demo image in layers: a pattern over the whole buffer, a text marker per bank, then the
 * console's header with a checksum of the finished bytes. Later layers overwrite earlier ones, so
 * their order matters. The writing helpers index the buffer directly and rely on sizes that
 * demo_cartridge_size_ok accepts, so callers ask it first.
 */
#include "sim/demo_cartridge.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "cartridge/md_checksum.h"
#include "cartridge/sms_checksum.h"
#include "cartridge/sms_header.h"

namespace kestrel::sim {
namespace {

constexpr std::size_t kBank = 0x4000;
constexpr std::size_t kMarkerOffset = 0x100;

void put_text(std::vector<std::uint8_t>& rom, std::size_t at, std::string_view text,
              std::size_t field = 0) {
    // Short text is padded with spaces to the field; text longer than the field is written whole,
    // and field 0 means no padding.
    std::size_t length = std::max(field, text.size());
    for (std::size_t i = 0; i < length; ++i) {
        rom[at + i] = static_cast<std::uint8_t>(i < text.size() ? text[i] : ' ');
    }
}

void put_be32(std::vector<std::uint8_t>& rom, std::size_t at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        rom[at + i] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    }
}

// Bytes that look like nothing in particular and differ between banks.
void fill_pattern(std::vector<std::uint8_t>& rom) {
    for (std::size_t i = 0; i < rom.size(); ++i) {
        auto mixed = static_cast<std::uint32_t>(i * 0x9E3779B1u);
        // The top byte of the product varies from one offset to the next; the bank number times
        // 0x5B then changes the pattern per bank, with only the low byte kept.
        rom[i] = static_cast<std::uint8_t>((mixed >> 24) ^ (i / kBank) * 0x5B);
    }
}

void put_bank_markers(std::vector<std::uint8_t>& rom, std::size_t first_bank) {
    // A marker needs 0x120 bytes of its bank, so a shorter last bank gets none.
    for (std::size_t bank = first_bank; bank * kBank + kMarkerOffset + 32 <= rom.size(); ++bank) {
        char marker[33];
        std::snprintf(marker, sizeof marker, "KESTREL DEMO BANK %03zu", bank);
        put_text(rom, bank * kBank + kMarkerOffset, marker, 32);
    }
}

void put_md_header(std::vector<std::uint8_t>& rom) {
    put_be32(rom, 0x000, 0x00FFFE00);  // initial stack pointer
    for (std::size_t vector = 0x004; vector < 0x100; vector += 4) {
        put_be32(rom, vector, 0x00000200);  // every vector leads to the start-up loop
    }
    put_text(rom, 0x100, "SEGA MEGA DRIVE", 16);
    put_text(rom, 0x110, "(C)KSTL 2024.JAN", 16);
    put_text(rom, 0x120, "KESTREL DEMO CARTRIDGE", 48);
    put_text(rom, 0x150, "KESTREL DEMO CARTRIDGE", 48);
    put_text(rom, 0x180, "GM 00000000-00", 14);
    put_text(rom, 0x190, "J", 16);
    put_be32(rom, 0x1A0, 0);
    // The end address is inclusive: 0x400 bytes give 0x3FF.
    put_be32(rom, 0x1A4, static_cast<std::uint32_t>(rom.size() - 1));
    put_be32(rom, 0x1A8, 0x00FF0000);
    put_be32(rom, 0x1AC, 0x00FFFFFF);
    put_text(rom, 0x1B0, "", 12);
    put_text(rom, 0x1BC, "", 12);
    put_text(rom, 0x1C8, "DEMO IMAGE, NOT A GAME", 40);
    put_text(rom, 0x1F0, "JUE", 16);
    rom[0x200] = 0x60;  // bra.s to itself
    rom[0x201] = 0xFE;
    // Taken once the other bytes are in place, and stored high byte first.
    const std::uint16_t sum = md_checksum(rom.data(), rom.size());
    rom[0x18E] = static_cast<std::uint8_t>(sum >> 8);
    rom[0x18F] = static_cast<std::uint8_t>(sum);
}

// The size code for the header: below 32 KiB the one whose range ends at the header; above,
// the largest power of two smaller than the image, like cartridges whose header understates
// their ROM, so that the size has to come from paging.
std::uint8_t sms_size_code(std::size_t image_size, std::size_t header) {
    if (header < 0x7FF0 || image_size <= 0x8000) {
        return header == 0x1FF0 ? 0xA : header == 0x3FF0 ? 0xB : 0xC;
    }
    std::uint8_t code = 0xC;
    // The codes ascend in size, so the last match is the largest; a 128 KiB image gets 0xE, for 64
    // KiB, since the comparison is strict.
    for (std::uint8_t larger : {0xE, 0xF, 0x0, 0x1, 0x2}) {
        if (*sms_size_code_bytes(larger) < image_size) {
            code = larger;
        }
    }
    return code;
}

void put_sms_header(std::vector<std::uint8_t>& rom) {
    const std::uint8_t start[] = {0xF3, 0xED, 0x56, 0x18, 0xFE};  // di; im 1; jr to itself
    std::memcpy(rom.data(), start, sizeof start);
    std::size_t header = 0;
    for (std::size_t offset : kSmsHeaderOffsets) {
        // A header of 0 stands for none found yet, so the first listed offset that fits wins; the
        // smallest image, 0x2000 bytes, just holds 0x1FF0 + 16.
        if (header == 0 && offset + 16 <= rom.size()) {
            header = offset;
        }
    }
    put_text(rom, header, "TMR SEGA", 8);
    rom[header + 8] = 0;
    rom[header + 9] = 0;
    rom[header + 12] = 0;
    rom[header + 13] = 0;
    rom[header + 14] = 0;
    const std::uint8_t size_code = sms_size_code(rom.size(), header);
    rom[header + 15] = static_cast<std::uint8_t>(0x40 | size_code);  // region 4: export
    // Needs the size code, which picks the bytes summed, and is stored low byte first, unlike MD.
    const std::uint16_t sum = *sms_checksum(rom.data(), rom.size(), size_code, header);
    rom[header + 10] = static_cast<std::uint8_t>(sum);
    rom[header + 11] = static_cast<std::uint8_t>(sum >> 8);
}

}  // namespace

bool demo_cartridge_size_ok(Console console, std::size_t size) {
    if (size > SimDumper::max_rom_size(console)) {
        return false;
    }
    if (console == Console::MD) {
        // 0x400 bytes leave room for the header and the loop at 0x200; the checksum works on
        // 16-bit words, hence the even size.
        return size >= 0x400 && size % 2 == 0;
    }
    return size >= 0x2000 && size % 0x2000 == 0;
}

std::vector<std::uint8_t> make_demo_cartridge(Console console, std::size_t size) {
    std::vector<std::uint8_t> rom(size);
    fill_pattern(rom);
    if (console == Console::MD) {
        put_bank_markers(rom, 1);  // bank 0 holds the header at 0x100
        put_md_header(rom);
    } else {
        put_bank_markers(rom, 0);
        put_sms_header(rom);
    }
    return rom;
}

}  // namespace kestrel::sim
