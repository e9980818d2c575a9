#pragma once
// The two checksums of the device link: CRC-16/XMODEM of command blocks and CRC-32 of data.

#include <cstdint>

namespace kestrel {

// CRC-16/XMODEM (poly 0x1021, init 0, no reflection, no final XOR).
std::uint16_t crc16_xmodem(const std::uint8_t* data, std::uint32_t length);

// CRC-32/ISO-HDLC, as zlib's crc32 and gzip have it; 0 for an empty buffer.
std::uint32_t crc32(const void* data, std::uint32_t length);

// Continues a CRC-32 over the next bytes: crc32_update(crc32(a), b) == crc32(a followed by b),
// and crc32_update(0, a) == crc32(a). For images checked as their pieces arrive.
std::uint32_t crc32_update(std::uint32_t crc, const void* data, std::uint32_t length);

}  // namespace kestrel
