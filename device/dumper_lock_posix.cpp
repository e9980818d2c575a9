#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "device/dumper_lock.h"
#include "device/dumper_lock_record.h"

namespace kestrel {

struct DumperLock::File {
    int descriptor;
    ~File() {
        // Emptied first, so that nobody reads this program as the holder once it is gone.
        if (ftruncate(descriptor, 0) != 0) {
            // Nothing to do: the lock goes with the descriptor all the same.
        }
        ::close(descriptor);
    }
};

namespace {

// A descriptor of the folder at path, made if missing, when it is this user's alone: a real
// folder (no symbolic link), owned by the user, closed to everyone else. -1 otherwise.
int private_folder(const std::string& path) {
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return -1;
    const int folder = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder < 0)
        return -1;
    struct stat facts {};
    if (::fstat(folder, &facts) != 0 || facts.st_uid != ::geteuid() ||
        (facts.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        ::close(folder);
        return -1;
    }
    return folder;
}

// The runtime folder of the user's locks: $XDG_RUNTIME_DIR/kestrel, or /tmp/kestrel-<uid>
// where the session has no runtime folder.
int lock_folder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime != nullptr && runtime[0] == '/')
        return private_folder(std::string(runtime) + "/kestrel");
    return private_folder("/tmp/kestrel-" + std::to_string(::geteuid()));
}

DumperLockHolder read_holder(int descriptor) {
    char text[512];
    const ssize_t count = ::pread(descriptor, text, sizeof text - 1, 0);
    return parse_dumper_lock_record(count > 0 ? std::string(text, static_cast<std::size_t>(count))
                                              : std::string());
}

}  // namespace

DumperLock::DumperLock(std::string identity) : identity_(std::move(identity)) {}

DumperLock::~DumperLock() = default;

DumperLock::Attempt DumperLock::try_take(DumperLockHolder* holder) {
    if (file_)
        return Attempt::Taken;
    const int folder = lock_folder();
    if (folder < 0)
        return Attempt::Unavailable;
    const int descriptor = ::openat(folder, dumper_lock_file_name(identity_).c_str(),
                                    O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
    ::close(folder);
    if (descriptor < 0)
        return Attempt::Unavailable;
    int locked;
    do {
        locked = ::flock(descriptor, LOCK_EX | LOCK_NB);
    } while (locked != 0 && errno == EINTR);
    if (locked != 0) {
        const bool held = errno == EWOULDBLOCK;
        if (held && holder != nullptr)
            *holder = read_holder(descriptor);
        ::close(descriptor);
        return held ? Attempt::Held : Attempt::Unavailable;
    }
    file_.reset(new File{descriptor});
    const std::string record =
        dumper_lock_record({current_program_name(), static_cast<std::int64_t>(::getpid())});
    if (::ftruncate(descriptor, 0) != 0 || ::pwrite(descriptor, record.data(), record.size(), 0) !=
                                               static_cast<ssize_t>(record.size())) {
        // The lock stands without its record: a waiting program names no holder.
    }
    return Attempt::Taken;
}

std::string current_program_name() {
    return program_invocation_short_name;
}

}  // namespace kestrel
