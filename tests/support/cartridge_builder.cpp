#include "tests/support/cartridge_builder.h"

#include <algorithm>
#include <random>

#include "tests/support/key_window.h"

namespace kestrel::test {

namespace {

constexpr std::size_t kSmsBank = 0x4000;
constexpr std::size_t kSmsUnpagedMax = 3 * kSmsBank;

std::vector<std::uint8_t> pattern(std::size_t size, std::uint32_t seed) {
    std::mt19937 generator(seed);
    std::vector<std::uint8_t> bytes(size);
    std::generate(bytes.begin(), bytes.end(),
                  [&generator] { return static_cast<std::uint8_t>(generator()); });
    return bytes;
}

std::vector<std::uint8_t> with_key_window(std::size_t size, std::size_t offset, std::uint32_t key,
                                          std::uint32_t seed) {
    std::vector<std::uint8_t> rom = pattern(size, seed);
    const std::vector<std::uint8_t> window = make_key_window(key, seed);
    std::copy(window.begin(), window.end(), rom.begin() + static_cast<std::ptrdiff_t>(offset));
    return rom;
}

}  // namespace

std::vector<std::uint8_t> md_cartridge(std::size_t size, std::uint32_t key, std::uint32_t seed) {
    return with_key_window(size, 0, key, seed);
}

std::size_t sms_key_window_offset(std::size_t size) {
    return size > kSmsUnpagedMax ? 0 : kSmsBank % size;
}

std::vector<std::uint8_t> sms_cartridge(std::size_t size, std::uint32_t key, std::uint32_t seed) {
    return with_key_window(size, sms_key_window_offset(size), key, seed);
}

}  // namespace kestrel::test
