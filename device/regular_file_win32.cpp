/*
 * Opens a path for reading through the Win32 file calls and accepts it only when the handle is a
 * disk file and no folder. The open step gets the handle, refusal() examines it and fills in the
 * size, and a refused handle is closed before the reason goes back. An accepted handle is kept as
 * an integer and turned back into a HANDLE for each call. Reads and seeks share its file position,
 * and a failure of either leaves the system's message in error_.
 */
#include <windows.h>

#include <system_error>
#include <utility>

#include "device/regular_file.h"

namespace kestrel {
namespace {

// ReadFile takes at most a DWORD's worth of bytes a call.
constexpr std::size_t kReadChunk = std::size_t{1} << 30;

// Win32 codes need the system category: ERROR_ACCESS_DENIED is 5, which the generic category would
// word as the errno value EIO.
std::string system_reason(DWORD error) {
    return std::system_category().message(static_cast<int>(error));
}

HANDLE as_handle(std::intptr_t value) {
    return reinterpret_cast<HANDLE>(value);
}

// Why the opened handle is no regular file, or nothing (then its size in `size`).
std::optional<RegularFileRefusal> refusal(HANDLE handle, std::uint64_t& size) {
    using Kind = RegularFileRefusal::Kind;
    switch (GetFileType(handle)) {
        case FILE_TYPE_DISK:
            break;
        case FILE_TYPE_PIPE:
            return RegularFileRefusal{Kind::NotAFile, "a pipe"};
        case FILE_TYPE_CHAR:
            return RegularFileRefusal{Kind::NotAFile, "a device"};
        // An unknown type, or a failed query, is refused without a name.
        default:
            return RegularFileRefusal{Kind::NotAFile, {}};
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (!GetFileInformationByHandle(handle, &information))
        return RegularFileRefusal{Kind::Unreadable, system_reason(GetLastError())};
    if (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return RegularFileRefusal{Kind::NotAFile, "a folder"};
    // The high half is widened before the shift, since shifting a 32-bit value by 32 is undefined.
    // Halves of 1 and 16 give 4294967312 bytes, 4 GiB and 16.
    size = (static_cast<std::uint64_t>(information.nFileSizeHigh) << 32) | information.nFileSizeLow;
    return std::nullopt;
}

}  // namespace

std::variant<RegularFile, RegularFileRefusal> RegularFile::open(const std::filesystem::path& file) {
    using Kind = RegularFileRefusal::Kind;
    // Backup semantics open a folder too, so that it is named as one; opening a pipe or a
    // device does not wait, and nothing is read from one.
    const HANDLE handle = CreateFileW(
        file.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            return RegularFileRefusal{Kind::Missing, system_reason(error)};
        return RegularFileRefusal{Kind::Unreadable, system_reason(error)};
    }
    std::uint64_t size = 0;
    if (std::optional<RegularFileRefusal> refused = refusal(handle, size)) {
        CloseHandle(handle);
        return *std::move(refused);
    }
    return RegularFile(reinterpret_cast<std::intptr_t>(handle), size);
}

void RegularFile::close_handle(std::intptr_t handle) {
    CloseHandle(as_handle(handle));
}

std::optional<std::size_t> RegularFile::read(void* into, std::size_t length) {
    // A longer request is cut to 1 GiB, and the caller asks again for the rest. A bare cast would
    // turn 4 GiB into a request for 0 bytes, whose result looks like the end of the file.
    const DWORD wanted = static_cast<DWORD>(length < kReadChunk ? length : kReadChunk);
    DWORD got = 0;
    if (!ReadFile(as_handle(handle_), into, wanted, &got, nullptr)) {
        error_ = system_reason(GetLastError());
        return std::nullopt;
    }
    return static_cast<std::size_t>(got);
}

bool RegularFile::seek(std::uint64_t offset) {
    LARGE_INTEGER position;
    position.QuadPart = static_cast<LONGLONG>(offset);
    if (!SetFilePointerEx(as_handle(handle_), position, nullptr, FILE_BEGIN)) {
        error_ = system_reason(GetLastError());
        return false;
    }
    return true;
}

}  // namespace kestrel
