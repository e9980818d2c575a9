#include <windows.h>

#include <algorithm>
#include <chrono>
#include <iterator>
#include <random>
#include <utility>

#include "device/atomic_file.h"

namespace kestrel {

struct AtomicFile::Temporary {
    std::wstring target;
    std::wstring path;  // empty once moved over the target
    HANDLE handle = INVALID_HANDLE_VALUE;
    bool failed = false;
    bool unflushed = true;  // made or written to since the last flush

    ~Temporary() {
        if (handle != INVALID_HANDLE_VALUE) {
            CloseHandle(handle);
        }
        if (!path.empty()) {
            DeleteFileW(path.c_str());
        }
    }
};

namespace {

// Empty when `text` is not valid UTF-8.
std::wstring wide(const std::string& text) {
    if (text.empty()) {
        return {};
    }
    const int length = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                                           static_cast<int>(text.size()), nullptr, 0);
    std::wstring converted(static_cast<std::size_t>(std::max(length, 0)), L'\0');
    if (length > 0) {
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(),
                            static_cast<int>(text.size()), converted.data(), length);
    }
    return converted;
}

// The UTF-8 form of `text`.
std::string narrow(const std::wstring& text) {
    const int length = WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string converted(static_cast<std::size_t>(std::max(length, 0)), '\0');
    if (length > 0) {
        WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                            converted.data(), length, nullptr, nullptr);
    }
    return converted;
}

std::wstring random_suffix() {
    static constexpr wchar_t kNameCharacters[] =
        L"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    thread_local std::mt19937 generator{std::random_device{}()};
    std::uniform_int_distribution<std::size_t> pick(0, std::size(kNameCharacters) - 2);
    std::wstring suffix(6, L'\0');
    for (wchar_t& c : suffix) {
        c = kNameCharacters[pick(generator)];
    }
    return suffix;
}

// Removes the hidden temporary files of ours in the folder `prefix` (ending in a separator,
// or empty for the working folder) that a crash left: files of our name pattern, untouched
// for kStaleTemporaryAge and not held open (a running save opens its file unshared, so that
// no one else can open it to delete it).
void remove_stale_temporaries(const std::wstring& prefix) {
    WIN32_FIND_DATAW entry;
    const HANDLE listing = FindFirstFileW((prefix + L"*").c_str(), &entry);
    if (listing == INVALID_HANDLE_VALUE) {
        return;
    }
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const auto ticks = [](const FILETIME& time) {
        return (static_cast<unsigned long long>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
    };
    // FILETIME counts 100 ns.
    const unsigned long long age =
        static_cast<unsigned long long>(
            std::chrono::duration_cast<std::chrono::seconds>(kStaleTemporaryAge).count()) *
        10000000ull;
    do {
        if ((entry.dwFileAttributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT)) !=
                0 ||
            !is_temporary_file_name(narrow(entry.cFileName)) ||
            ticks(entry.ftLastWriteTime) + age > ticks(now)) {
            continue;
        }
        const HANDLE file =
            CreateFileW((prefix + entry.cFileName).c_str(), DELETE, 0, nullptr, OPEN_EXISTING,
                        FILE_FLAG_DELETE_ON_CLOSE | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
        }
    } while (FindNextFileW(listing, &entry));
    FindClose(listing);
}

}  // namespace

AtomicFile::AtomicFile() = default;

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
    const std::wstring target = wide(path);
    // The name follows the last separator, or the drive of a drive-relative path ("E:name").
    const std::size_t separator = target.find_last_of(L"\\/:");
    const std::size_t name_start = separator == std::wstring::npos ? 0 : separator + 1;
    if (target.empty()) {
        error_ = FileError{FileErrorKind::Other, "the path is not valid utf-8"};
        error_noted_ = true;
        return false;
    }
    if (name_start >= target.size()) {
        error_ = FileError{FileErrorKind::IsAFolder, {}};
        error_noted_ = true;
        return false;
    }
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        error_ = FileError{FileErrorKind::IsAFolder, {}};
        error_noted_ = true;
        return false;
    }
    remove_stale_temporaries(target.substr(0, name_start));

    auto temporary = std::make_unique<Temporary>();
    temporary->target = target;
    const std::wstring stem =
        target.substr(0, name_start) + L"." + target.substr(name_start) + L".kestrel-";
    for (int attempt = 0; attempt < 100 && temporary->handle == INVALID_HANDLE_VALUE; ++attempt) {
        temporary->path = stem + random_suffix();
        temporary->handle = CreateFileW(temporary->path.c_str(), GENERIC_WRITE, 0, nullptr,
                                        CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (temporary->handle == INVALID_HANDLE_VALUE && GetLastError() != ERROR_FILE_EXISTS) {
            break;
        }
    }
    if (temporary->handle == INVALID_HANDLE_VALUE) {
        temporary->path.clear();  // never created: nothing of ours to remove
        return fail(FileAccess::Make);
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
        // WriteFile takes at most a DWORD of bytes per call.
        const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(size, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(temporary_->handle, bytes, chunk, &written, nullptr) || written == 0) {
            temporary_->failed = true;
            return fail();
        }
        bytes += written;
        size -= written;
        temporary_->unflushed = true;
    }
    return true;
}

bool AtomicFile::flush() {
    if (!temporary_ || temporary_->failed) {
        return false;
    }
    if (temporary_->unflushed) {
        if (!FlushFileBuffers(temporary_->handle)) {
            temporary_->failed = true;
            return fail();
        }
        temporary_->unflushed = false;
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
    if (!CloseHandle(std::exchange(temporary->handle, INVALID_HANDLE_VALUE))) {
        return fail();
    }
    // Write-through: the call returns once the move is on the disk, as the folder sync does
    // on POSIX.
    if (!MoveFileExW(temporary->path.c_str(), temporary->target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return fail(FileAccess::Make);
    }
    temporary->path.clear();
    return true;
}

void AtomicFile::discard() {
    temporary_.reset();
}

}  // namespace kestrel
