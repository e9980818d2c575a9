#include <fcntl.h>
#include <unistd.h>

#include "device/append_file.h"

namespace kestrel {

bool append_to_file(const std::filesystem::path& file, const std::string& bytes, FileError& cause) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) {
        cause = last_file_error(FileAccess::Make);
        return false;
    }
    // One write: a record is never split between two, where another writer could come.
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    bool ok = written == static_cast<ssize_t>(bytes.size());
    if (!ok) {
        // A short write stopped where the disk was full.
        cause = written < 0 ? last_file_error() : FileError{FileErrorKind::NoSpace, {}};
    } else if (fdatasync(fd) != 0) {
        cause = last_file_error();
        ok = false;
    }
    if (::close(fd) != 0 && ok) {
        cause = last_file_error();
        ok = false;
    }
    return ok;
}

}  // namespace kestrel
