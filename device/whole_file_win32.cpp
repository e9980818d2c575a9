#include <windows.h>

#include <new>

#include "device/whole_file.h"

namespace kestrel {
namespace {

// ReadFile takes at most a DWORD's worth of bytes a call.
constexpr std::size_t kReadChunk = std::size_t{1} << 30;

WholeFile failed(WholeFileFailure failure) {
    return {{}, failure};
}

// Why CreateFileW refused `file`: a folder opens only with backup semantics, so it is
// told apart from a file the user may not read by its attributes.
WholeFileFailure open_failure(const std::filesystem::path& file, DWORD error) {
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
        return WholeFileFailure::Missing;
    const DWORD attributes = GetFileAttributesW(file.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
        return WholeFileFailure::NotAFile;
    return WholeFileFailure::ReadFailed;
}

bool read_all(HANDLE handle, std::uint8_t* into, std::size_t length) {
    while (length > 0) {
        const DWORD wanted = static_cast<DWORD>(length < kReadChunk ? length : kReadChunk);
        DWORD got = 0;
        if (!ReadFile(handle, into, wanted, &got, nullptr) || got == 0)
            return false;
        into += got;
        length -= got;
    }
    return true;
}

// True when the file ends where it was measured: one more byte read finds nothing.
bool at_end(HANDLE handle) {
    std::uint8_t extra = 0;
    DWORD got = 0;
    return ReadFile(handle, &extra, 1, &got, nullptr) && got == 0;
}

WholeFile read_open_file(HANDLE handle, std::uint64_t limit, std::vector<std::uint8_t> buffer) {
    // Consoles, pipes and devices are no disk files.
    if (GetFileType(handle) != FILE_TYPE_DISK)
        return failed(WholeFileFailure::NotAFile);
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle, &size) || size.QuadPart < 0)
        return failed(WholeFileFailure::ReadFailed);
    const auto length = static_cast<std::uint64_t>(size.QuadPart);
    if (length > limit)
        return failed(WholeFileFailure::TooLarge);
    WholeFile file{std::move(buffer), std::nullopt};
    try {
        file.bytes.resize(static_cast<std::size_t>(length));
    } catch (const std::bad_alloc&) {
        return failed(WholeFileFailure::OutOfMemory);
    }
    // A file that shrank or grew meanwhile is not the one measured.
    if (!read_all(handle, file.bytes.data(), file.bytes.size()) || !at_end(handle))
        return failed(WholeFileFailure::ReadFailed);
    return file;
}

}  // namespace

WholeFile read_whole_file(const std::filesystem::path& file, std::uint64_t limit,
                          std::vector<std::uint8_t> buffer) {
    const HANDLE handle = CreateFileW(file.c_str(), GENERIC_READ,
                                      FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                      nullptr, OPEN_EXISTING, FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (handle == INVALID_HANDLE_VALUE)
        return failed(open_failure(file, GetLastError()));
    WholeFile whole = read_open_file(handle, limit, std::move(buffer));
    CloseHandle(handle);
    return whole;
}

}  // namespace kestrel
