#pragma once
// Test fixture: byte buffers whose CRC-32 is chosen in advance, so that a simulated cartridge
// can carry the key of a catalogue entry.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrel::test {

// Size of the key window that the identify jobs hash.
constexpr std::size_t kKeyWindowSize = 8192;

// 8192 bytes of a pattern driven by `seed`, with the last four set so that the CRC-32 (as
// kestrel::crc32 computes it) of the whole window equals `key`.
std::vector<std::uint8_t> make_key_window(std::uint32_t key, std::uint32_t seed = 0);

// Rewrites the last four bytes of data[0..length) so that its CRC-32 equals `key`; the other
// bytes stay as they are. Throws std::invalid_argument when length is below 4.
void forge_crc32(std::uint8_t* data, std::size_t length, std::uint32_t key);

}  // namespace kestrel::test
