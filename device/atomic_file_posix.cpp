#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <random>
#include <utility>

#include "device/atomic_file.h"

namespace kestrel {

struct AtomicFile::Temporary {
    std::string target;
    std::string folder;  // where the rename is recorded, synced after it
    std::string stem;    // the hidden name's beginning: the folder, "." and the target's name
    std::string path;    // the hidden name; empty while unnamed and once renamed over the target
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
// What follows the target's name in a hidden temporary name, before six random characters.
constexpr char kTemporaryMark[] = ".kestrel-";
constexpr std::size_t kTemporaryExtra = 1 + sizeof kTemporaryMark - 1 + 6;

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
    const int error = errno;
    close(fd);
    errno = error;
    return synced;
}

// Whether the error of making an unnamed file says only that the file system has none.
bool no_unnamed_files(int error) {
    return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Makes a hidden file beginning with `stem`, trying other names while one is taken. Its
// descriptor (and its path in `path`), or -1 with errno set.
int make_hidden_file(const std::string& stem, std::string& path) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        path = stem + kTemporaryMark + random_suffix();
        // Made with 0666 so that the umask applies as to any new file.
        const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) {
            return fd;
        }
    }
    return -1;
}

// Gives the unnamed file `fd` the name `path`, which must be free. Through /proc, which any
// user may; without /proc, through AT_EMPTY_PATH, which older kernels allow only to
// privileged processes.
bool link_unnamed(int fd, const std::string& path) {
    const std::string proc = "/proc/self/fd/" + std::to_string(fd);
    if (linkat(AT_FDCWD, proc.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) {
        return true;
    }
    if (errno != ENOENT) {
        return false;
    }
    return linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH) == 0;
}

// Removes the hidden temporary files of ours in `folder` that a crash left: files of our
// name pattern and of this user, untouched for kStaleTemporaryAge and not locked by the
// writer that made them (a running save holds its lock; a killed one's goes with it).
void remove_stale_temporaries(const std::string& folder) {
    DIR* listing = opendir(folder.c_str());
    if (!listing) {
        return;
    }
    const int folder_fd = dirfd(listing);
    const std::time_t stale_before =
        std::time(nullptr) -
        std::chrono::duration_cast<std::chrono::seconds>(kStaleTemporaryAge).count();
    while (const dirent* entry = readdir(listing)) {
        if (!is_temporary_file_name(entry->d_name)) {
            continue;
        }
        struct stat found {};
        if (fstatat(folder_fd, entry->d_name, &found, AT_SYMLINK_NOFOLLOW) != 0 ||
            !S_ISREG(found.st_mode) || found.st_uid != geteuid() || found.st_mtime > stale_before) {
            continue;
        }
        const int fd =
            openat(folder_fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat opened {};
        if (flock(fd, LOCK_EX | LOCK_NB) == 0 && fstat(fd, &opened) == 0 &&
            opened.st_ino == found.st_ino && opened.st_dev == found.st_dev) {
            unlinkat(folder_fd, entry->d_name, 0);
        }
        close(fd);
    }
    closedir(listing);
}

class SystemUnnamedFiles final : public UnnamedFiles {
  public:
    int make(const std::string& folder) const override {
        return ::open(folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    }
};

}  // namespace

const UnnamedFiles& system_unnamed_files() {
    static const SystemUnnamedFiles files;
    return files;
}

AtomicFile::AtomicFile() : AtomicFile(system_unnamed_files()) {}

AtomicFile::AtomicFile(const UnnamedFiles& unnamed) : unnamed_(unnamed) {}

AtomicFile::~AtomicFile() = default;

bool AtomicFile::fail(FileAccess access) {
    if (!error_noted_) {
        error_ = last_file_error(access);
        error_noted_ = true;
    }
    return false;
}

bool AtomicFile::open(const std::string& path) {
    discard();
    error_ = FileError{};
    error_noted_ = false;
    const std::size_t slash = path.rfind('/');
    const std::string prefix = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    std::string name = path.substr(prefix.size());
    if (name.empty()) {
        errno = EISDIR;
        return fail();
    }
    struct stat existing {};
    const bool exists = stat(path.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        errno = EISDIR;
        return fail();
    }
    if (!exists && errno != ENOENT) {
        return fail(FileAccess::Make);
    }

    auto temporary = std::make_unique<Temporary>();
    temporary->target = path;
    temporary->folder = prefix.empty() ? "." : prefix;
    remove_stale_temporaries(temporary->folder);
    // The hidden name stays within the longest name the target itself may have.
    name.resize(std::min<std::size_t>(name.size(), NAME_MAX - kTemporaryExtra));
    temporary->stem = prefix + "." + name;
    temporary->fd = unnamed_.make(temporary->folder);
    if (temporary->fd < 0 && no_unnamed_files(errno)) {
        temporary->fd = make_hidden_file(temporary->stem, temporary->path);
    }
    if (temporary->fd < 0) {
        temporary->path.clear();  // never created: nothing of ours to remove
        return fail(FileAccess::Make);
    }
    // Held until the file is closed, so that no other save takes it for a crash's leftover.
    flock(temporary->fd, LOCK_EX | LOCK_NB);
    if (exists && fchmod(temporary->fd, existing.st_mode & 07777) != 0) {
        return fail();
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
            return fail();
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
            return fail();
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
    if (temporary->path.empty()) {
        // An unnamed file cannot take the target's name while another file has it: it gets a
        // free hidden name, then is renamed over the target as a hidden file would be.
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::string path = temporary->stem + kTemporaryMark + random_suffix();
            if (link_unnamed(temporary->fd, path)) {
                temporary->path = path;
                break;
            }
            if (errno != EEXIST) {
                return fail(FileAccess::Make);
            }
        }
        if (temporary->path.empty()) {
            return fail(FileAccess::Make);
        }
    }
    // Linux releases the descriptor even when close() is interrupted.
    if (close(std::exchange(temporary->fd, -1)) != 0 && errno != EINTR) {
        return fail();
    }
    if (rename(temporary->path.c_str(), temporary->target.c_str()) != 0) {
        return fail(FileAccess::Make);
    }
    temporary->path.clear();
    return sync_folder(temporary->folder) || fail();
}

void AtomicFile::discard() {
    temporary_.reset();
}

}  // namespace kestrel
