#include "sim_fixtures.h"

#include "device/checksums.h"

namespace kestrel::sim::testing {

std::vector<std::uint8_t> command_block(std::uint16_t code, std::uint32_t address,
                                        std::uint16_t value) {
    std::vector<std::uint8_t> block(512, 0);
    block[0] = 0x5A;
    block[1] = static_cast<std::uint8_t>(code);
    block[2] = static_cast<std::uint8_t>(code >> 8);
    for (int i = 0; i < 4; ++i) {
        block[3 + i] = static_cast<std::uint8_t>(address >> (8 * i));
    }
    block[9] = static_cast<std::uint8_t>(value);
    block[10] = static_cast<std::uint8_t>(value >> 8);
    // The client's table-driven CRC: the model checks with its own, so both must agree.
    const std::uint16_t crc = kestrel::crc16_xmodem(block.data(), 510);
    block[510] = static_cast<std::uint8_t>(crc >> 8);
    block[511] = static_cast<std::uint8_t>(crc);
    return block;
}

}  // namespace kestrel::sim::testing
