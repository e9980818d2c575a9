/*
 * Answers from a single stat call and a single clock reading, and keeps no state between calls, so
 * they may come in any order.
 */
#include <sys/stat.h>

#include <chrono>

#include "device/file_identity.h"

namespace kestrel {

std::optional<FileIdentity> file_identity(const std::filesystem::path& path) {
    struct stat facts {};
    if (::stat(path.c_str(), &facts) != 0 || !S_ISREG(facts.st_mode))
        return std::nullopt;
    FileIdentity identity;
    identity.size = static_cast<std::uint64_t>(facts.st_size);
    // Seconds are widened before the multiplication, so even a 32-bit time_t cannot overflow it: 2
    // s and 5 ns give 2000000005.
    identity.modified_ns =
        static_cast<std::int64_t>(facts.st_mtim.tv_sec) * 1'000'000'000 + facts.st_mtim.tv_nsec;
    identity.volume = static_cast<std::uint64_t>(facts.st_dev);
    identity.file = static_cast<std::uint64_t>(facts.st_ino);
    return identity;
}

std::int64_t system_time_ns() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

}  // namespace kestrel
