#pragma once
// One program at a time on a dumper: an advisory lock on a file named after the dumper's
// volume, in the user's runtime folder (never on the dumper). The operating system drops
// the lock when its holder ends, however it ends, so a killed program leaves nothing held.
//
// One implementation per operating system (dumper_lock_posix.cpp: flock in
// $XDG_RUNTIME_DIR/kestrel or a private folder under /tmp; dumper_lock_win32.cpp: LockFileEx
// in %LOCALAPPDATA%\Kestrel or the temporary folder).

#include <cstdint>
#include <memory>
#include <string>

namespace kestrel {

// What the lock file says of the program holding it; empty and 0 while it says nothing yet.
struct DumperLockHolder {
    std::string program;
    std::int64_t process_id = 0;
};

class DumperLock {
  public:
    enum class Attempt {
        Taken,        // this program holds the dumper now
        Held,         // another program holds it
        Unavailable,  // no safe lock folder or lock file could be had
    };

    // A lock not yet taken on the volume `identity` (a name made of letters, digits, '-',
    // '{' and '}', as Platform::volume_identity gives).
    explicit DumperLock(std::string identity);
    ~DumperLock();
    DumperLock(const DumperLock&) = delete;
    DumperLock& operator=(const DumperLock&) = delete;

    // Takes the lock without waiting and records this program in the lock file. When
    // another program holds it, `holder` gets what the file says of that program.
    Attempt try_take(DumperLockHolder* holder);

  private:
    struct File;
    std::string identity_;
    std::unique_ptr<File> file_;  // open while the lock is held
};

// The name of the running program, as the lock file records it.
std::string current_program_name();

}  // namespace kestrel
