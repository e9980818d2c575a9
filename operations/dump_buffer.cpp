/*
 * Ties one zeroed page allocation to an object's lifetime.
 */
#include "operations/dump_buffer.h"

#include "device/page_memory.h"

namespace kestrel {

DumpBuffer::DumpBuffer(std::size_t size)
    : bytes_(static_cast<std::uint8_t*>(allocate_zeroed_pages(size))), size_(size) {}

DumpBuffer::~DumpBuffer() {
    if (bytes_)
        release_pages(bytes_, size_);
}

DumpBuffer::DumpBuffer(DumpBuffer&& other) noexcept : bytes_(other.bytes_), size_(other.size_) {
    // Nulling the source keeps its destructor from releasing the same pages again.
    other.bytes_ = nullptr;
}

}  // namespace kestrel
