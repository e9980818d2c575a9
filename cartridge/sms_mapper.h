#pragma once
// The mappers Master System cartridges page their ROM with, and the Codemasters header that
// the cartridges with that mapper carry. All three show banks 0 and 1 at 0x0000..0x7FFF at
// power-on; they differ in the address whose write pages a bank into a window:
//   Sega:        0xFFFD, 0xFFFE, 0xFFFF page the windows at 0x0000, 0x4000 and 0x8000
//                (0xFFFC's bit 3 maps cartridge RAM at 0x8000);
//   Codemasters: 0x0000, 0x4000, 0x8000 page the window they lie in (0x4000's bit 7 maps
//                cartridge RAM at 0xA000); 0xFFFC..0xFFFF is the console's RAM;
//   Korean:      0xA000 pages the window at 0x8000; 0x0000..0x7FFF stays fixed;
//   MSX:         the 8 KiB MSX-style mapper of Korean ports (Zemina's, Nemesis' too):
//                0x0000, 0x0001, 0x0002, 0x0003 page the 8 KiB at 0x8000, 0xA000, 0x4000
//                and 0x6000, all on page 0 at power-on; 0x0000..0x3FFF stays fixed.
// (Genesis Plus GX's sms_cart.c and SMS Power's documents describe them.)

#include <cstdint>
#include <optional>

namespace kestrel {

enum class SmsMapper { Sega, Codemasters, Korean, Msx };

// "Sega", "Codemasters", "Korean", "MSX (8 KiB pages)".
const char* sms_mapper_name(SmsMapper mapper);
// "sega", "codemasters", "korean", "msx": JSON and command-line words.
const char* sms_mapper_word(SmsMapper mapper);

// Where a dump pages bank by bank: the write that selects a bank, and the 16 KiB window it
// then shows in. A mapper of 8 KiB pages takes two writes for a bank: page 2n at `select`
// for the window's first half, page 2n + 1 at `second_half` for the other.
struct SmsBankPaging {
    std::uint32_t select;       // the address written with the bank (or page) number
    std::uint32_t window;       // the window the bank shows in
    std::uint32_t second_half;  // 8 KiB pages: the address paging the window's upper half; 0
                                // for a mapper of 16 KiB banks
};
// Sega: 0xFFFF and the window at 0x4000 (the one the key window is hashed through);
// Codemasters: 0x8000 and 0x8000; Korean: 0xA000 and 0x8000; MSX: 0x0000 and 0x0001 and
// 0x8000.
SmsBankPaging sms_bank_paging(SmsMapper mapper);

// The Codemasters header at ROM 0x7FE0 (16 bytes): the number of 16 KiB banks its checksum
// covers, when the game was built, and the checksum with 0x10000 minus it.
inline constexpr std::uint32_t kCodemastersHeaderAddress = 0x7FE0;
inline constexpr std::uint32_t kCodemastersHeaderBytes = 16;

struct CodemastersHeader {
    std::uint8_t banks = 0;
    std::uint8_t day = 0, month = 0, year = 0, hour = 0, minute = 0;  // BCD, as written
    std::uint16_t checksum = 0;
};

// The header in `bytes` (16 bytes from 0x7FE0), or none when the checksum and its inverse do
// not add up to 0x10000, the bank count is 0, or 0x7FEA..0x7FEF are not all zero.
std::optional<CodemastersHeader> parse_codemasters_header(const std::uint8_t* bytes);

}  // namespace kestrel
