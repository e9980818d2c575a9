#pragma once
// Test fixture: whole cartridge ROM images that a simulated dumper can hold, filled with a
// seeded pattern (so every bank differs) and carrying a chosen catalogue key in the bytes
// the identify jobs hash.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrel::test {

// A Mega Drive ROM of `size` bytes whose bytes 0..8191 have the CRC-32 `key`.
std::vector<std::uint8_t> md_cartridge(std::size_t size, std::uint32_t key, std::uint32_t seed = 1);

// Where, in a Master System ROM of `size` bytes, lie the 8 KiB that show at 0x4000..0x5FFF
// after the paging reset: bank 0's first 8 KiB for a paged cartridge (over 48 KiB), else
// the bytes at 0x4000, mirrored into smaller images.
std::size_t sms_key_window_offset(std::size_t size);

// A Master System ROM of `size` bytes whose key window has the CRC-32 `key`.
std::vector<std::uint8_t> sms_cartridge(std::size_t size, std::uint32_t key,
                                        std::uint32_t seed = 1);

}  // namespace kestrel::test
