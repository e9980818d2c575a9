/*
 * Shifts the data bit by bit through a 16-bit remainder, highest bit first; empty input gives 0.
 */
#include "sim/block_crc.h"

namespace kestrel::sim {

std::uint16_t block_crc16(const std::uint8_t* data, std::size_t length) {
    std::uint16_t crc = 0;
    for (std::size_t i = 0; i < length; ++i) {
        crc ^= static_cast<std::uint16_t>(data[i] << 8);
        for (int bit = 0; bit < 8; ++bit) {
            // Read before the shift, which drops this bit.
            const bool top = (crc & 0x8000) != 0;
            crc = static_cast<std::uint16_t>(crc << 1);
            if (top) {
                crc ^= 0x1021;
            }
        }
    }
    return crc;
}

}  // namespace kestrel::sim
