#pragma once
// The cartridge bus as the probes read it; the dumping core implements it over the device.

#include <cstddef>
#include <cstdint>

namespace kestrel {

class BusReader {
  public:
    virtual ~BusReader() = default;
    // Reads `length` bytes of the cartridge from `address` (MD: the byte offset in
    // "DUMP.ROM", which is the cartridge address). False when the device cannot be read.
    virtual bool read(std::uint32_t address, std::uint8_t* out, std::size_t length) = 0;
};

}  // namespace kestrel
