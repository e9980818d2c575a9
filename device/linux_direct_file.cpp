/*
 * Reads device files at any buffer, offset and length past the page cache where possible, and
 * writes them through it with a flush at closing. A direct read looks up the alignment once;
 * read_uncached then hands an aligned request straight to read_at and sends the rest through a
 * bounce buffer. When a direct read fails with EINVAL, the descriptor loses O_DIRECT for good and
 * the same request runs again as an ordinary one. The helpers report failure as -1 with the reason
 * in errno, which that choice depends on.
 */
#include "device/linux_direct_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

namespace kestrel {
namespace {

constexpr std::uint32_t kSafeAlignment = 4096;

struct FreeDeleter {
    void operator()(void* memory) const { std::free(memory); }
};
using AlignedBuffer = std::unique_ptr<std::uint8_t, FreeDeleter>;

AlignedBuffer allocate_aligned(std::size_t size, std::size_t alignment) {
    void* memory = nullptr;
    if (posix_memalign(&memory, alignment, size) != 0) {
        return nullptr;
    }
    return AlignedBuffer(static_cast<std::uint8_t*>(memory));
}

// A power of two from 512 to 1 MiB, or 0.
std::uint32_t plausible_alignment(unsigned long value) {
    // value & (value - 1) clears the lowest set bit, so only a power of two leaves 0: 4096 & 4095
    // is 0, but 1536 & 1535 is 1024.
    const bool power_of_two = value != 0 && (value & (value - 1)) == 0;
    return (power_of_two && value >= 512 && value <= (1u << 20)) ? value : 0;
}

// The logical block size of a block device (whole disk or partition) from sysfs.
std::uint32_t logical_block_size(unsigned major_number, unsigned minor_number) {
    const std::string device =
        "/sys/dev/block/" + std::to_string(major_number) + ":" + std::to_string(minor_number);
    // A partition's sysfs folder has no queue of its own; it lies inside its disk's folder, so the
    // second path finds the disk's.
    for (const char* queue : {"/queue/logical_block_size", "/../queue/logical_block_size"}) {
        std::ifstream attribute(device + queue);
        unsigned long size = 0;
        if (attribute >> size) {
            return plausible_alignment(size);
        }
    }
    return 0;
}

// Reads length bytes at offset with as many calls as it takes, stopping at the end of the
// file. An O_DIRECT read that ends off a block boundary has met the end of the file: asking
// again from there would be refused.
ssize_t read_at(int fd, std::uint8_t* buffer, std::size_t length, off_t offset,
                std::uint32_t block) {
    std::size_t total = 0;
    while (total < length) {
        const ssize_t got = pread(fd, buffer + total, length - total, offset + total);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            // Bytes already read are delivered even if the next call is refused. With none, -1 and
            // EINVAL reach DeviceFile::read, which then falls back to the cache.
            return total > 0 && errno == EINVAL ? static_cast<ssize_t>(total) : -1;
        }
        if (got == 0) {
            break;
        }
        total += static_cast<std::size_t>(got);
        // Ordinary reads pass block 0 and go on after a short read until pread returns 0.
        if (block != 0 && total % block != 0) {
            break;
        }
    }
    return static_cast<ssize_t>(total);
}

// Reads past the page cache. Requests that are not aligned as the device demands read the
// aligned span around them into a bounce buffer and deliver the requested part.
ssize_t read_uncached(int fd, std::uint8_t* buffer, std::size_t length, off_t offset,
                      DirectIoAlignment align) {
    const bool aligned = reinterpret_cast<std::uintptr_t>(buffer) % align.memory == 0 &&
                         offset % align.offset == 0 && length % align.offset == 0;
    if (aligned) {
        return read_at(fd, buffer, length, offset, align.offset);
    }
    // With 4096-byte blocks, 100 bytes at offset 5000 give start 4096, lead 904 and span 4096: one
    // whole block that holds the requested part.
    const off_t start = offset - offset % align.offset;
    const std::size_t lead = static_cast<std::size_t>(offset - start);
    const std::size_t span = (lead + length + align.offset - 1) / align.offset * align.offset;
    const std::uint32_t memory_alignment = std::max(
        {align.memory, align.offset, static_cast<std::uint32_t>(alignof(std::max_align_t))});
    AlignedBuffer bounce = allocate_aligned(span, memory_alignment);
    if (!bounce) {
        // posix_memalign returns its error instead of setting errno. ENOMEM also keeps the caller
        // from taking this for a refused direct read.
        errno = ENOMEM;
        return -1;
    }
    const ssize_t got = read_at(fd, bounce.get(), span, start, align.offset);
    if (got < 0) {
        return -1;
    }
    // The file may end before the requested part. If it is 4500 bytes long and the request starts
    // at 5000, got is 404 and lead 904, so 0 bytes are delivered, as at the end of a file.
    const std::size_t available = static_cast<std::size_t>(got) > lead ? got - lead : 0;
    const std::size_t delivered = available < length ? available : length;
    std::memcpy(buffer, bounce.get() + lead, delivered);
    return static_cast<ssize_t>(delivered);
}

}  // namespace

std::unique_ptr<DeviceFile> DeviceFile::open_uncached_read(const char* path) {
    bool direct = true;
    int fd = open(path, O_RDONLY | O_DIRECT | O_CLOEXEC);
    // Only EINVAL, the answer of a file system without O_DIRECT, earns a second open; a missing
    // file or denied access fails at once.
    if (fd < 0 && errno == EINVAL) {
        direct = false;
        fd = open(path, O_RDONLY | O_CLOEXEC);
    }
    return fd < 0 ? nullptr : std::unique_ptr<DeviceFile>(new DeviceFile(fd, false, direct));
}

std::unique_ptr<DeviceFile> DeviceFile::create_for_write(const char* path) {
    const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return fd < 0 ? nullptr : std::unique_ptr<DeviceFile>(new DeviceFile(fd, true, false));
}

DeviceFile::DeviceFile(int fd, bool writable, bool direct)
    : fd_(fd), writable_(writable), direct_(direct) {}

DeviceFile::~DeviceFile() {
    if (writable_) {
        fsync(fd_);
    }
    close(fd_);
}

bool DeviceFile::read(void* buffer, std::uint32_t length, std::uint32_t* count) {
    *count = 0;
    auto* bytes = static_cast<std::uint8_t*>(buffer);
    ssize_t got = -1;
    if (direct_) {
        if (!alignment_known_) {
            align_ = direct_io_alignment(fd_);
            alignment_known_ = true;
        }
        got = read_uncached(fd_, bytes, length, position_, align_);
        if (got < 0 && errno == EINVAL) {
            // The file system takes O_DIRECT opens but not the reads: read through the cache.
            const int flags = fcntl(fd_, F_GETFL);
            if (flags >= 0) {
                // Clearing the flag on the descriptor itself keeps the file open, and uncached()
                // reports the change because it reads the same flags.
                fcntl(fd_, F_SETFL, flags & ~O_DIRECT);
            }
            direct_ = false;
            // position_ has not moved yet, so this repeats the whole request.
            got = read_at(fd_, bytes, length, position_, 0);
        }
    } else {
        got = read_at(fd_, bytes, length, position_, 0);
    }
    if (got < 0) {
        return false;
    }
    position_ += got;
    *count = static_cast<std::uint32_t>(got);
    return true;
}

bool DeviceFile::write(const void* data, std::uint32_t length, std::uint32_t* count) {
    *count = 0;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    while (*count < length) {
        const ssize_t put = pwrite(fd_, bytes + *count, length - *count, position_);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        // A write of 0 bytes counts as a failure, since trying again might loop forever. count and
        // position_ still cover what was written before.
        if (put <= 0) {
            return false;
        }
        *count += static_cast<std::uint32_t>(put);
        position_ += put;
    }
    return true;
}

bool DeviceFile::uncached() const {
    const int flags = fcntl(fd_, F_GETFL);
    return flags >= 0 && (flags & O_DIRECT);
}

DirectIoAlignment direct_io_alignment(int fd) {
    struct statx facts {};
    // The empty path with AT_EMPTY_PATH makes statx describe the open descriptor itself.
    if (statx(fd, "", AT_EMPTY_PATH, STATX_DIOALIGN, &facts) != 0) {
        return {kSafeAlignment, kSafeAlignment};
    }
    // The mask tells whether the kernel filled these fields in. Zeros in them give no usable
    // alignment, so the block size is tried next.
    if (facts.stx_mask & STATX_DIOALIGN) {
        const std::uint32_t memory = facts.stx_dio_mem_align;
        const std::uint32_t offset = facts.stx_dio_offset_align;
        if (memory != 0 && offset != 0) {
            return {memory, offset};
        }
    }
    // Major number 0 marks an anonymous device, which has no block device to look up in sysfs.
    if (facts.stx_dev_major != 0) {
        if (const std::uint32_t block =
                logical_block_size(facts.stx_dev_major, facts.stx_dev_minor)) {
            return {block, block};
        }
    }
    return {kSafeAlignment, kSafeAlignment};
}

}  // namespace kestrel
