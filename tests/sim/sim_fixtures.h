#pragma once
// Cartridges and command blocks shared by the simulated dumper's tests.

#include <array>
#include <cstddef>
#include <cstdint>
#include <ostream>
#include <vector>

#include "sim/sim_dumper.h"

namespace kestrel::sim {

// Shows a recorded command in test failures as its three numbers.
inline void PrintTo(const SimCommand& command, std::ostream* out) {
    *out << std::hex << "{code 0x" << command.code << ", address 0x" << command.address
         << ", value 0x" << command.value << "}" << std::dec;
}

}  // namespace kestrel::sim

namespace kestrel::sim::testing {

constexpr std::size_t kKiB = 1024;
constexpr std::size_t kBank = 16 * kKiB;

// A ROM whose bytes differ from bank to bank and from its own mirrors' neighbours.
inline std::vector<std::uint8_t> patterned_rom(std::size_t size) {
    std::vector<std::uint8_t> rom(size);
    for (std::size_t i = 0; i < size; ++i) {
        rom[i] = static_cast<std::uint8_t>(((i * 2654435761u) >> 24) ^ ((i / kBank) * 0x3B));
    }
    return rom;
}

// A firmware id that is readable text, as a device reports it.
inline std::array<std::uint8_t, 16> test_firmware_id() {
    return {'K', 'S', 'T', '-', 'F', 'W', ' ', '1', '.', '0', '4', 0, 0, 0, 0, 0};
}

// One 512-byte block as the client sends it: lead byte 0x5A, code little-endian at 1,
// 32-bit address at 3..6, 16-bit value at 9..10, CRC-16/XMODEM at 510 (high) and 511.
std::vector<std::uint8_t> command_block(std::uint16_t code, std::uint32_t address,
                                        std::uint16_t value);

}  // namespace kestrel::sim::testing
