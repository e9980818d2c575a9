#pragma once
// Reading fixed-width fields out of a cartridge's header bytes. Callers check the bounds
// once for the whole header; these only assemble the bytes.

#include <cstddef>
#include <cstdint>
#include <string>

namespace kestrel::cartridge_bytes {

inline std::uint16_t be16(const std::uint8_t* at) {
    return static_cast<std::uint16_t>(at[0] << 8 | at[1]);
}

inline std::uint32_t be32(const std::uint8_t* at) {
    return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 |
           at[3];
}

inline std::uint16_t le16(const std::uint8_t* at) {
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

// The field's raw bytes without the spaces and zeros that pad it on either side.
inline std::string trimmed_text(const std::uint8_t* at, std::size_t length) {
    std::size_t first = 0;
    std::size_t last = length;
    auto padding = [](std::uint8_t byte) { return byte == ' ' || byte == 0; };
    while (first < last && padding(at[first])) {
        ++first;
    }
    while (last > first && padding(at[last - 1])) {
        --last;
    }
    return std::string(reinterpret_cast<const char*>(at) + first, last - first);
}

}  // namespace kestrel::cartridge_bytes
