#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <new>

#include "device/whole_file.h"

namespace kestrel {
namespace {

WholeFile failed(WholeFileFailure failure) {
    return {{}, failure};
}

// Reads exactly `length` bytes; false at an error or an early end.
bool read_all(int fd, std::uint8_t* into, std::size_t length) {
    while (length > 0) {
        const ssize_t got = ::read(fd, into, length);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        into += got;
        length -= static_cast<std::size_t>(got);
    }
    return true;
}

// True when the file ends where it was measured: one more byte read finds nothing.
bool at_end(int fd) {
    std::uint8_t extra = 0;
    ssize_t got = 0;
    do
        got = ::read(fd, &extra, 1);
    while (got < 0 && errno == EINTR);
    return got == 0;
}

WholeFile read_open_file(int fd, std::uint64_t limit, std::vector<std::uint8_t> buffer) {
    struct stat facts {};
    if (::fstat(fd, &facts) != 0)
        return failed(WholeFileFailure::ReadFailed);
    if (!S_ISREG(facts.st_mode))
        return failed(WholeFileFailure::NotAFile);
    const auto length = static_cast<std::uint64_t>(facts.st_size);
    if (length > limit)
        return failed(WholeFileFailure::TooLarge);
    WholeFile file{std::move(buffer), std::nullopt};
    try {
        file.bytes.resize(static_cast<std::size_t>(length));
    } catch (const std::bad_alloc&) {
        return failed(WholeFileFailure::OutOfMemory);
    }
    // A file that shrank or grew meanwhile is not the one measured.
    if (!read_all(fd, file.bytes.data(), file.bytes.size()) || !at_end(fd))
        return failed(WholeFileFailure::ReadFailed);
    return file;
}

}  // namespace

WholeFile read_whole_file(const std::filesystem::path& file, std::uint64_t limit,
                          std::vector<std::uint8_t> buffer) {
    // O_NONBLOCK: opening a FIFO waits for no writer; a regular file reads as without it.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            return failed(WholeFileFailure::Missing);
        // A socket, or a device without its driver.
        if (errno == ENXIO || errno == ENODEV)
            return failed(WholeFileFailure::NotAFile);
        return failed(WholeFileFailure::ReadFailed);
    }
    WholeFile whole = read_open_file(fd, limit, std::move(buffer));
    ::close(fd);
    return whole;
}

}  // namespace kestrel
