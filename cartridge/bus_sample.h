#pragma once
// Telling ROM contents from what a bus shows when nothing, or only a byte-wide chip, drives it.

#include <cstddef>
#include <cstdint>

namespace kestrel {

enum class SampleKind {
    Flat,        // one 16-bit word over and over: open bus, its last value, or padding
    SingleLane,  // one byte lane flat and the other not: an 8-bit chip such as save memory
    Data,        // anything else: ROM contents worth comparing
};

// The kind of an even-length sample read from the bus.
SampleKind classify_sample(const std::uint8_t* bytes, std::size_t length);

}  // namespace kestrel
