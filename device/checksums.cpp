#include "device/checksums.h"

#include <libdeflate.h>

#include <array>

namespace kestrel {
namespace {

// The most-significant-bit-first table of the polynomial 0x1021.
constexpr std::array<std::uint16_t, 256> make_crc16_table() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
        unsigned crc = i << 8;
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1;
        }
        table[i] = static_cast<std::uint16_t>(crc);
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> kCrc16Table = make_crc16_table();
static_assert(kCrc16Table[1] == 0x1021 && kCrc16Table[255] == 0x1EF0,
              "CRC-16/XMODEM table entries");

}  // namespace

std::uint16_t crc16_xmodem(const std::uint8_t* data, std::uint32_t length) {
    std::uint16_t crc = 0;
    for (std::uint32_t i = 0; i < length; ++i) {
        const std::uint8_t index = static_cast<std::uint8_t>((crc >> 8) ^ data[i]);
        crc = static_cast<std::uint16_t>((crc << 8) ^ kCrc16Table[index]);
    }
    return crc;
}

std::uint32_t crc32(const void* data, std::uint32_t length) {
    // The CRC-32 of an empty buffer is its seed, 0.
    return crc32_update(0, data, length);
}

std::uint32_t crc32_update(std::uint32_t crc, const void* data, std::uint32_t length) {
    // libdeflate's crc32 folds with carry-less multiplication where the processor has it:
    // a 5 MiB image in about a third of the time of zlib's tables, on the writer thread
    // that keeps pace with the reads.
    return libdeflate_crc32(crc, data, length);
}

}  // namespace kestrel
