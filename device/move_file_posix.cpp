#include <fcntl.h>
#include <unistd.h>
#include <cerrno>
#include <cstdio>

#include "device/move_file.h"

namespace kestrel {

MoveResult move_without_replacing(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return MoveResult::Moved;
    if (errno == EEXIST)
        return MoveResult::NameTaken;
    if (errno != EINVAL && errno != ENOSYS)
        return MoveResult::Failed;
    // File systems without RENAME_NOREPLACE: a new link fails as well where the name is taken.
    if (link(from.c_str(), to.c_str()) != 0)
        return errno == EEXIST ? MoveResult::NameTaken : MoveResult::Failed;
    unlink(from.c_str());
    return MoveResult::Moved;
}

bool move_replacing(const std::string& from, const std::string& to) {
    return std::rename(from.c_str(), to.c_str()) == 0;
}

}  // namespace kestrel
