#include "device/regular_file.h"

#include <utility>

namespace kestrel {

RegularFile::RegularFile(RegularFile&& other) noexcept
    : handle_(std::exchange(other.handle_, kClosed)),
      size_(other.size_),
      error_(std::move(other.error_)) {}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
    // Moving onto itself would close the handle and then keep its stale value.
    if (this != &other) {
        if (handle_ != kClosed)
            close_handle(handle_);
        handle_ = std::exchange(other.handle_, kClosed);
        size_ = other.size_;
        error_ = std::move(other.error_);
    }
    return *this;
}

RegularFile::~RegularFile() {
    if (handle_ != kClosed)
        close_handle(handle_);
}

bool RegularFile::read_at(std::uint64_t offset, void* into, std::size_t length) {
    if (offset > size_ || length > size_ - offset || !seek(offset))
        return false;
    auto* bytes = static_cast<std::uint8_t*>(into);
    for (std::size_t done = 0; done < length;) {
        const std::optional<std::size_t> got = read(bytes + done, length - done);
        if (!got || *got == 0)
            return false;
        done += *got;
    }
    return true;
}

}  // namespace kestrel
