#include "tests/support/key_window.h"

#include <zlib.h>

#include <array>
#include <random>
#include <stdexcept>

namespace kestrel::test {
namespace {

// Reflected CRC-32 polynomial of zlib and IEEE 802.3.
constexpr std::uint32_t kPolynomial = 0xEDB88320u;

// The byte-at-a-time CRC table and its inverse by top byte. One step on a zero byte is
// after = (before >> 8) ^ table[before & 0xff]; the top bytes of the table's entries are all
// different, so the top byte of `after` tells which entry, and so which low byte, was used.
struct CrcTables {
    std::array<std::uint32_t, 256> table{};
    std::array<std::uint8_t, 256> index_of_top_byte{};

    CrcTables() {
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t value = i;
            for (int bit = 0; bit < 8; ++bit) {
                value = (value & 1) ? (value >> 1) ^ kPolynomial : value >> 1;
            }
            table[i] = value;
            index_of_top_byte[value >> 24] = static_cast<std::uint8_t>(i);
        }
    }

    // The register before the zero-byte step that produced `after`.
    std::uint32_t undo_zero_byte_step(std::uint32_t after) const {
        const std::uint32_t low = index_of_top_byte[after >> 24];
        return ((after ^ table[low]) << 8) | low;
    }
};

}  // namespace

void forge_crc32(std::uint8_t* data, std::size_t length, std::uint32_t key) {
    if (length < 4) {
        throw std::invalid_argument("forge_crc32 needs at least four bytes to rewrite");
    }
    static const CrcTables tables;

    // Register after all bytes but the last four (zlib hands it out inverted).
    const std::uint32_t before =
        ~static_cast<std::uint32_t>(::crc32_z(::crc32_z(0, Z_NULL, 0), data, length - 4));

    // Feeding four bytes b from register r ends in the same register as feeding four zero bytes
    // from r ^ b (b read little-endian), since every step is linear. So run four zero-byte
    // steps backwards from the wanted final register and XOR the result with `before`.
    std::uint32_t wanted = ~key;
    for (int step = 0; step < 4; ++step) {
        wanted = tables.undo_zero_byte_step(wanted);
    }
    const std::uint32_t tail = wanted ^ before;
    for (std::size_t i = 0; i < 4; ++i) {
        data[length - 4 + i] = static_cast<std::uint8_t>(tail >> (8 * i));
    }
}

std::vector<std::uint8_t> make_key_window(std::uint32_t key, std::uint32_t seed) {
    std::vector<std::uint8_t> window(kKeyWindowSize);
    std::mt19937 pattern(seed);
    for (std::uint8_t& byte : window) {
        byte = static_cast<std::uint8_t>(pattern());
    }
    forge_crc32(window.data(), window.size(), key);
    return window;
}

}  // namespace kestrel::test
