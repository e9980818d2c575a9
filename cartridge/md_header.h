#pragma once
// The Mega Drive cartridge header at 0x100..0x1FF of the ROM: what the cartridge says
// about itself. Its bytes come from a cartridge that may be dirty, blank or not a game,
// so every field is checked and a header that does not hold together reads as none.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kestrel {

// The cartridge address space the dumper shows in "DUMP.ROM"; a header claiming ROM or
// save memory beyond it is not believed.
inline constexpr std::uint32_t kMdAddressSpace = 16u << 20;

struct MdRegions {
    bool japan = false;
    bool americas = false;
    bool europe = false;
};

enum class MdSaveKind { Sram, Eeprom };

// Which bytes of each 16-bit word the save memory answers on: 8-bit chips sit on one lane.
enum class MdSaveLanes { Odd, Even, Both };

struct MdSaveMemory {
    MdSaveKind kind = MdSaveKind::Sram;
    MdSaveLanes lanes = MdSaveLanes::Both;
    bool battery_backed = false;
    std::uint32_t start = 0;  // cartridge addresses, both inclusive
    std::uint32_t end = 0;

    // The bytes the chip holds: one per word on a single lane, every byte otherwise.
    std::uint32_t bytes() const {
        const std::uint32_t span = end - start;
        return lanes == MdSaveLanes::Both ? span + 1 : span / 2 + 1;
    }
};

struct MdHeader {
    std::string system_name;      // 0x100, e.g. "SEGA MEGA DRIVE"
    std::string copyright;        // 0x110, e.g. "(C)SEGA 1991.APR"
    std::optional<int> year;      // the 19xx or 20xx in the copyright line
    std::string domestic_title;   // 0x120, raw bytes: ASCII or Shift-JIS (md_text_to_utf8)
    std::string overseas_title;   // 0x150, raw bytes
    std::string serial;           // 0x180, e.g. "GM 00001009-00"
    std::uint16_t checksum = 0;   // 0x18E
    std::string io_support;       // 0x190
    std::uint32_t rom_start = 0;  // 0x1A0
    std::uint32_t rom_end = 0;    // 0x1A4
    // rom_end + 1; none when the end lies before the start or beyond kMdAddressSpace.
    std::optional<std::uint32_t> rom_size;
    std::optional<MdSaveMemory> save_memory;  // none without a well-formed "RA" field
    std::string region_text;                  // 0x1F0
    MdRegions regions;
};

// The header of the ROM image `image` (`size` bytes from ROM address 0), or none when the
// image is shorter than 0x200 bytes or the system name does not begin with "SEGA".
// Texts are the fields' raw bytes trimmed of the spaces and zeros that pad them.
//
// Save memory ("RA" at 0x1B0): the type byte at 0x1B2 is %1b1ll000, b = battery backed,
// ll = the lanes (10 even, 11 odd, 00 both), followed by 0x20. EEPROM is marked either
// by 0x40 after the type byte, or by the type byte 0x40 followed by 0x20; both forms are
// found in headers; an EEPROM type byte may name no lanes (0xE8: both), and its start and
// end say where it answers, not how much it holds. Any other form, or an end before the start or
// beyond the address space, reads as no save memory.
//
// Region (0x1F0): the letters J, U and E in its first three bytes, or else a single
// hexadecimal digit whose bits 0, 2 and 3 stand for Japan, the Americas and Europe. A
// lone "E" is the letter, Europe.
std::optional<MdHeader> parse_md_header(const std::uint8_t* image, std::size_t size);

// What of an MD cartridge the device is not known to reach. Past 4 MiB a cartridge pages
// its ROM in 512 KiB banks through registers at 0xA130F3..0xA130FF (the console's /TIME
// area), and one of more than 2 MiB whose save memory lies in the ROM's range switches
// between the two at 0xA130F1: the device's commands are not known to write either.
enum class MdUnreachable {
    RomPast4MiB,    // only the first 4 MiB, the banks shown at power-on, can be read
    SaveSharesRom,  // the save memory and the ROM behind it share addresses
};

// The ROM the device reaches without a bank switch.
inline constexpr std::uint32_t kMdReachableRom = 4u << 20;

// What the header says the device cannot reach, or none.
std::optional<MdUnreachable> md_unreachable(const MdHeader& header);

// Whether a header's serial (trimmed, as parse_md_header gives it) is made of what serials
// are made of: letters, digits, blanks and "-./_#" ("GM 00001009-00", "GM MK-1079 -00",
// "GM T-50016 -00"). A data line that flips turns a digit into one of ":;<=>?" or a letter
// into a sign or a control byte: such a serial is evidence of a bad read.
bool md_serial_well_formed(const std::string& serial);

}  // namespace kestrel
