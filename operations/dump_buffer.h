#pragma once
// The memory a job reads the cartridge into: one zeroed block of whole pages per run,
// aligned for the device link's cache-bypassing reads.

#include <cstddef>
#include <cstdint>

namespace kestrel {

// Alignment of a dump buffer; cache-bypassing reads need sector-aligned memory.
constexpr std::size_t kDumpBufferAlignment = 4096;

// A zeroed, 4096-aligned byte buffer of a fixed size, released with the object. Its pages
// are mapped in when it is made, so the reads into it do not stop for page faults.
class DumpBuffer {
  public:
    // Allocates `size` bytes; valid() is false when the memory could not be had.
    explicit DumpBuffer(std::size_t size);
    ~DumpBuffer();
    DumpBuffer(DumpBuffer&& other) noexcept;
    DumpBuffer& operator=(DumpBuffer&&) = delete;
    DumpBuffer(const DumpBuffer&) = delete;
    DumpBuffer& operator=(const DumpBuffer&) = delete;

    // Whether the allocation succeeded.
    bool valid() const { return bytes_ != nullptr; }
    // The first byte.
    std::uint8_t* data() { return bytes_; }
    // Number of bytes asked for.
    std::size_t size() const { return size_; }

  private:
    std::uint8_t* bytes_;
    std::size_t size_;
};

}  // namespace kestrel
