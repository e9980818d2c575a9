/*
 * Opens a path read-only through the POSIX calls and yields a RegularFile only when the descriptor
 * turns out to be a regular file; otherwise the caller gets a refusal with its kind and a reason.
 * The type and size come from the opened descriptor, not from the path, so a name swapped after
 * the open changes neither. Reads and seeks then share the descriptor's one file position, and a
 * failure of either leaves the system's message in error_.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <utility>

#include "device/regular_file.h"

namespace kestrel {
namespace {

std::string system_reason(int error) {
    return std::generic_category().message(error);
}

// What the opened descriptor is, when it is no regular file.
std::string kind_name(mode_t mode) {
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    // Another type gets an empty name; the refusal's kind still says it is no file.
    return {};
}

}  // namespace

std::variant<RegularFile, RegularFileRefusal> RegularFile::open(const std::filesystem::path& file) {
    using Kind = RegularFileRefusal::Kind;
    // O_NONBLOCK: opening a FIFO waits for no writer.
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) {
        // Copied at once, because building the refusal makes calls that may change errno.
        const int error = errno;
        if (error == ENOENT || error == ENOTDIR)
            return RegularFileRefusal{Kind::Missing, system_reason(error)};
        // A socket, or a device without its driver.
        if (error == ENXIO || error == ENODEV)
            return RegularFileRefusal{Kind::NotAFile, "a device"};
        return RegularFileRefusal{Kind::Unreadable, system_reason(error)};
    }
    struct stat facts {};
    std::optional<RegularFileRefusal> refused;
    if (::fstat(fd, &facts) != 0) {
        refused = RegularFileRefusal{Kind::Unreadable, system_reason(errno)};
    } else if (!S_ISREG(facts.st_mode)) {
        refused = RegularFileRefusal{Kind::NotAFile, kind_name(facts.st_mode)};
    } else {
        // A regular file: reads wait for the disk as they should.
        const int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0)
            refused = RegularFileRefusal{Kind::Unreadable, system_reason(errno)};
    }
    // The refusals found after the open meet here, so that the descriptor is closed before the
    // reason goes back.
    if (refused) {
        ::close(fd);
        return *std::move(refused);
    }
    return RegularFile(fd, static_cast<std::uint64_t>(facts.st_size));
}

void RegularFile::close_handle(std::intptr_t handle) {
    ::close(static_cast<int>(handle));
}

std::optional<std::size_t> RegularFile::read(void* into, std::size_t length) {
    ssize_t got = 0;
    do
        got = ::read(static_cast<int>(handle_), into, length);
    while (got < 0 && errno == EINTR);
    // Zero is no error but the end of the file, and fewer bytes than asked may come, so a caller
    // who needs an exact amount loops.
    if (got < 0) {
        error_ = system_reason(errno);
        return std::nullopt;
    }
    return static_cast<std::size_t>(got);
}

bool RegularFile::seek(std::uint64_t offset) {
    if (::lseek(static_cast<int>(handle_), static_cast<off_t>(offset), SEEK_SET) < 0) {
        error_ = system_reason(errno);
        return false;
    }
    return true;
}

}  // namespace kestrel
