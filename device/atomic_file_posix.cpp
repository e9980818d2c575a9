#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <random>
#include <utility>

#include "device/atomic_file.h"

namespace kestrel {

struct AtomicFile::Temporary {
    std::string target;
    std::string folder;  // where the rename is recorded, synced after it
    std::string path;    // empty once renamed over the target
    int fd = -1;
    off_t written = 0;   // bytes appended so far: where the next write lands
    off_t sent = 0;      // bytes whose writeback has been started
    off_t flushed = -1;  // bytes on the disk; none, not even an empty file, until a flush
    bool failed = false;

    ~Temporary() {
        if (fd >= 0) {
            close(fd);
        }
        if (!path.empty()) {
            unlink(path.c_str());
        }
    }
};

namespace {

constexpr char kNameCharacters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

std::string random_suffix() {
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, sizeof kNameCharacters - 2);
    std::string suffix(6, '\0');
    for (char& c : suffix) {
        c = kNameCharacters[pick(generator)];
    }
    return suffix;
}

// Bytes gathered before their writeback is started: a disk takes a few large writes faster
// than many small ones.
constexpr off_t kWritebackBatch = off_t{1} << 20;

bool sync_folder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    const bool synced = fsync(fd) == 0;
    close(fd);
    return synced;
}

}  // namespace

AtomicFile::AtomicFile() = default;

AtomicFile::~AtomicFile() = default;

bool AtomicFile::open(const std::string& path) {
    discard();
    const std::size_t slash = path.rfind('/');
    const std::string prefix = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string name = path.substr(prefix.size());
    if (name.empty()) {
        return false;
    }
    struct stat existing {};
    const bool exists = stat(path.c_str(), &existing) == 0;
    if (exists ? S_ISDIR(existing.st_mode) : errno != ENOENT) {
        return false;
    }

    auto temporary = std::make_unique<Temporary>();
    temporary->target = path;
    temporary->folder = prefix.empty() ? "." : prefix;
    // ".<name>.XXXXXX" stays within the longest name the target itself may have.
    name.resize(std::min<std::size_t>(name.size(), NAME_MAX - 8));
    // Made with 0666 so that the umask applies as to any new file; an existing target's mode
    // is copied below.
    for (int attempt = 0; attempt < 100 && temporary->fd < 0; ++attempt) {
        temporary->path = prefix + "." + name + "." + random_suffix();
        temporary->fd =
            ::open(temporary->path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (temporary->fd < 0 && errno != EEXIST) {
            break;
        }
    }
    if (temporary->fd < 0) {
        temporary->path.clear();  // never created: nothing of ours to remove
        return false;
    }
    if (exists && fchmod(temporary->fd, existing.st_mode & 07777) != 0) {
        return false;
    }
    temporary_ = std::move(temporary);
    return true;
}

bool AtomicFile::write(const void* data, std::size_t size) {
    if (!temporary_ || temporary_->failed) {
        return false;
    }
    const char* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(temporary_->fd, bytes, size);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            temporary_->failed = true;
            return false;
        }
        bytes += written;
        size -= static_cast<std::size_t>(written);
        temporary_->written += written;
    }
    // Sends what has gathered on its way to the disk without waiting for it, so that the one
    // flush at commit() waits only for the rest: a dump's image then reaches the disk while
    // the cartridge is still being read. Only a hint, whose failure changes nothing.
    if (temporary_->written - temporary_->sent >= kWritebackBatch) {
        sync_file_range(temporary_->fd, temporary_->sent, temporary_->written - temporary_->sent,
                        SYNC_FILE_RANGE_WRITE);
        temporary_->sent = temporary_->written;
    }
    return true;
}

bool AtomicFile::flush() {
    if (!temporary_ || temporary_->failed) {
        return false;
    }
    if (temporary_->flushed != temporary_->written) {
        if (fdatasync(temporary_->fd) != 0) {
            temporary_->failed = true;
            return false;
        }
        temporary_->flushed = temporary_->written;
    }
    return true;
}

bool AtomicFile::commit() {
    if (!flush()) {
        discard();
        return false;
    }
    // Taken out of the object: whatever fails below, its destructor removes the temporary
    // file, and the object is ready for the next open().
    const std::unique_ptr<Temporary> temporary = std::move(temporary_);
    // Linux releases the descriptor even when close() is interrupted.
    if (close(std::exchange(temporary->fd, -1)) != 0 && errno != EINTR) {
        return false;
    }
    if (rename(temporary->path.c_str(), temporary->target.c_str()) != 0) {
        return false;
    }
    temporary->path.clear();
    return sync_folder(temporary->folder);
}

void AtomicFile::discard() {
    temporary_.reset();
}

}  // namespace kestrel
