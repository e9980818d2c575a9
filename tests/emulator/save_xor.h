#pragma once
// What the test programs (tests/emulator/*.s) do to a save, and the save the tests give them:
// every byte XORed with 0x5A, on 8 KiB of a pattern whose every byte differs from its
// neighbours'.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrel::emulator::test {

constexpr std::uint8_t kXor = 0x5A;
constexpr std::size_t kSaveBytes = 8 * 1024;

inline std::vector<std::uint8_t> save_pattern() {
    std::vector<std::uint8_t> save(kSaveBytes);
    for (std::size_t i = 0; i < save.size(); ++i)
        save[i] = static_cast<std::uint8_t>((i * 151 + 17) ^ (i >> 8));
    return save;
}

inline std::vector<std::uint8_t> xored(std::vector<std::uint8_t> bytes) {
    for (std::uint8_t& byte : bytes)
        byte ^= kXor;
    return bytes;
}

}  // namespace kestrel::emulator::test
