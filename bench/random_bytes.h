#pragma once
// Bytes with no pattern a cache or a checksum could take a short cut on, the same on every
// run, for the ROMs and buffers the benchmarks use.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kestrel::bench {

// `size` bytes from a fixed-seed linear congruential generator.
inline std::vector<std::uint8_t> random_bytes(std::size_t size) {
    std::vector<std::uint8_t> bytes(size);
    std::uint32_t state = 0x2545F491;
    for (auto& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = static_cast<std::uint8_t>(state >> 24);
    }
    return bytes;
}

}  // namespace kestrel::bench
