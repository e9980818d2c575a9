#pragma once
// Cartridge images with headers built field by field, for the header, checksum and size
// tests. Nobody's game: patterned bytes and texts of our own.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kestrel::test {

// `size` bytes of a seeded pattern that looks like nothing in particular.
std::vector<std::uint8_t> patterned_bytes(std::size_t size, std::uint32_t seed = 1);

// Writes `text` at `at`, padded with `pad` to `field` bytes.
void put_text(std::vector<std::uint8_t>& image, std::size_t at, std::string_view text,
              std::size_t field, char pad = ' ');
void put_be16(std::vector<std::uint8_t>& image, std::size_t at, std::uint16_t value);
void put_be32(std::vector<std::uint8_t>& image, std::size_t at, std::uint32_t value);

// A patterned MD image of `size` bytes (at least 0x200) with a complete header: system
// "SEGA MEGA DRIVE", copyright "(C)KSTL 1994.MAR", titles "KESTREL TEST CARTRIDGE",
// serial "GM 00000001-00", ROM 0..size-1, no save memory, region "JUE", checksum 0.
std::vector<std::uint8_t> md_image(std::size_t size);

// A patterned SMS image of `size` bytes with a "TMR SEGA" header at `offset`: checksum
// 0x1234, product code 27026 version 1, region 4 and the size code `size_code`.
std::vector<std::uint8_t> sms_image(std::size_t size, std::size_t offset, std::uint8_t size_code);

// Writes a Codemasters header at 0x7FE0 of `image`: `banks` banks, built 1993-02-01 10:20,
// checksum 0x4321 with 0x10000 minus it (one more when `broken`).
void put_codemasters_header(std::vector<std::uint8_t>& image, std::uint8_t banks,
                            bool broken = false);

}  // namespace kestrel::test
