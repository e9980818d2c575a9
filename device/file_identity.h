#pragma once
// What tells one state of a file from another without reading it: its size, its time of
// last change, and which file of which volume it is. A file written again gets another
// time, one replaced by another file another number. Links are followed.
//   POSIX:   stat's st_size, st_mtim, st_dev and st_ino (file_identity_posix.cpp)
//   Windows: the handle's size, last write time, volume serial number and file index
//            (file_identity_win32.cpp)

#include <cstdint>
#include <filesystem>
#include <optional>

namespace kestrel {

struct FileIdentity {
    std::uint64_t size = 0;
    std::int64_t modified_ns = 0;  // since 1970-01-01 UTC
    std::uint64_t volume = 0;      // the device or volume it is on
    std::uint64_t file = 0;        // its number on that volume
    bool operator==(const FileIdentity& other) const {
        return size == other.size && modified_ns == other.modified_ns && volume == other.volume &&
               file == other.file;
    }
    bool operator!=(const FileIdentity& other) const { return !(*this == other); }
};

// The identity of the regular file at `path`; none when there is none or it cannot be
// examined.
std::optional<FileIdentity> file_identity(const std::filesystem::path& path);

// The system clock now, in nanoseconds since 1970-01-01 UTC: the clock file times follow.
std::int64_t system_time_ns();

}  // namespace kestrel
