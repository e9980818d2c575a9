#pragma once
// The memory a job reads the cartridge into: one zeroed block per run, aligned for the
// device link's cache-bypassing reads.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace kestrel {

// Alignment of a dump buffer; cache-bypassing reads need sector-aligned memory.
constexpr std::size_t kDumpBufferAlignment = 4096;

// A zeroed, 4096-aligned byte buffer of a fixed size, released with the object.
class DumpBuffer {
  public:
    // Allocates `size` bytes; valid() is false when the memory could not be had.
    explicit DumpBuffer(std::size_t size);

    // Whether the allocation succeeded.
    bool valid() const { return bytes_ != nullptr; }
    // The first byte.
    std::uint8_t* data() { return bytes_.get(); }
    // Number of bytes asked for.
    std::size_t size() const { return size_; }

  private:
    struct Release {
        void operator()(std::uint8_t* bytes) const;
    };
    std::unique_ptr<std::uint8_t, Release> bytes_;
    std::size_t size_;
};

}  // namespace kestrel
