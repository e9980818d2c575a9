#pragma once
// How an image's bytes lie on the cartridge bus: the unit a bus read delivers (an MD
// word, an SMS byte), the data line of each bit, the address line of each offset bit.

#include <cstdint>
#include <string>

#include "device/console.h"

namespace kestrel {

// Bytes per bus unit: MD words of 2 bytes (the even byte D8-D15, the odd byte D0-D7),
// SMS bytes.
inline std::uint32_t bus_unit_bytes(Console console) {
    return console == Console::MD ? 2 : 1;
}

// Data lines per unit.
inline unsigned data_lines(Console console) {
    return console == Console::MD ? 16 : 8;
}

// The unit at byte offset `offset` (a unit's first byte), bit n carrying data line Dn.
inline std::uint32_t bus_unit(Console console, const std::uint8_t* image, std::uint32_t offset) {
    return console == Console::MD ? (std::uint32_t(image[offset]) << 8) | image[offset + 1]
                                  : image[offset];
}

// "D3".
inline std::string data_line_name(unsigned bit) {
    return "D" + std::to_string(bit);
}

// MD data lines' byte lane: "odd" for D0-D7, "even" for D8-D15; SMS none.
inline std::string data_line_lane(Console console, unsigned bit) {
    if (console != Console::MD)
        return {};
    return bit < 8 ? "odd" : "even";
}

// Image pieces a diagnosis counts differing bytes by: MD 128 KiB, SMS banks of 16 KiB.
inline std::uint32_t diagnosis_piece_bytes(Console console) {
    return console == Console::MD ? 128 * 1024 : 16 * 1024;
}

// The lowest offset bit that is an address line: MD has no A0 (byte offset bit n is An),
// SMS offset bits 0-13 are A0-A13.
inline unsigned lowest_address_bit(Console console) {
    return console == Console::MD ? 1 : 0;
}

// SMS: offset bits from here on are the bank number written to the mapper, bit 14 + k
// carried by data line Dk of that write.
inline constexpr unsigned kSmsBankBit = 14;

}  // namespace kestrel
