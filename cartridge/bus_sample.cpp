#include "cartridge/bus_sample.h"

namespace kestrel {
namespace {

bool lane_flat(const std::uint8_t* bytes, std::size_t length, std::size_t lane) {
    for (std::size_t at = lane + 2; at < length; at += 2) {
        if (bytes[at] != bytes[lane]) {
            return false;
        }
    }
    return true;
}

}  // namespace

SampleKind classify_sample(const std::uint8_t* bytes, std::size_t length) {
    const bool even_flat = lane_flat(bytes, length, 0);
    const bool odd_flat = lane_flat(bytes, length, 1);
    if (even_flat && odd_flat) {
        return SampleKind::Flat;
    }
    return even_flat || odd_flat ? SampleKind::SingleLane : SampleKind::Data;
}

}  // namespace kestrel
