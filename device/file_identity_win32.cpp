/*
 * Opens the file just long enough to copy its facts out of the handle, then joins their 32-bit
 * halves into 64-bit numbers. File times and the clock go through one conversion, so the two can
 * be compared directly.
 */
#include <windows.h>

#include "device/file_identity.h"

namespace kestrel {
namespace {

// FILETIME counts 100 ns steps from 1601-01-01; these are the steps to 1970-01-01.
constexpr std::int64_t kStepsTo1970 = 116444736000000000;

std::int64_t nanoseconds_since_1970(const FILETIME& time) {
    const std::int64_t steps = static_cast<std::int64_t>(
        (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime);
    // One second past 1970 is 116444736010000000 steps, which leaves 10000000 and gives 1000000000
    // ns; earlier times come out negative.
    return (steps - kStepsTo1970) * 100;
}

}  // namespace

std::optional<FileIdentity> file_identity(const std::filesystem::path& path) {
    // Attributes alone: a file another program holds open for writing is still examined.
    const HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return std::nullopt;
    BY_HANDLE_FILE_INFORMATION information{};
    // FILE_FLAG_BACKUP_SEMANTICS lets the open succeed on folders too, so they are turned away
    // here; pipes and consoles fail the first test.
    const bool examined = GetFileType(handle) == FILE_TYPE_DISK &&
                          GetFileInformationByHandle(handle, &information) &&
                          !(information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY);
    // Closed before the result is tested, so both ways out release the handle.
    CloseHandle(handle);
    if (!examined)
        return std::nullopt;
    FileIdentity identity;
    identity.size =
        (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    identity.modified_ns = nanoseconds_since_1970(information.ftLastWriteTime);
    identity.volume = information.dwVolumeSerialNumber;
    identity.file =
        (static_cast<std::uint64_t>(information.nFileIndexHigh) << 32) | information.nFileIndexLow;
    return identity;
}

std::int64_t system_time_ns() {
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    return nanoseconds_since_1970(now);
}

}  // namespace kestrel
