#include "jobs/dump_buffer.h"

#include <cstdlib>
#include <cstring>

namespace kestrel {

namespace {

// aligned_alloc wants a whole number of alignment units, and at least one.
std::size_t rounded_up(std::size_t size) {
    const std::size_t units = size / kDumpBufferAlignment + (size % kDumpBufferAlignment ? 1 : 0);
    return (units ? units : 1) * kDumpBufferAlignment;
}

}  // namespace

DumpBuffer::DumpBuffer(std::size_t size)
    : bytes_(
          static_cast<std::uint8_t*>(std::aligned_alloc(kDumpBufferAlignment, rounded_up(size)))),
      size_(size) {
    if (bytes_)
        std::memset(bytes_.get(), 0, rounded_up(size));
}

void DumpBuffer::Release::operator()(std::uint8_t* bytes) const {
    std::free(bytes);
}

}  // namespace kestrel
