/*
 * Moves and destroys RegularFile objects so that one object at a time owns a handle; a moved-from
 * object holds kClosed and closes nothing.
 */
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

}  // namespace kestrel
