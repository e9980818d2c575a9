#pragma once
// The CRC-16 with which the simulated dumper checks each command block.
//
// Computed here bit by bit rather than taken from the device link, so that a fault in
// the client's table-driven CRC shows up as a rejected block instead of being mirrored.

#include <cstddef>
#include <cstdint>

namespace kestrel::sim {

// CRC-16/XMODEM (poly 0x1021, init 0, most significant bit first, no final XOR) of data.
std::uint16_t block_crc16(const std::uint8_t* data, std::size_t length);

}  // namespace kestrel::sim
