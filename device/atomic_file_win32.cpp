#include <windows.h>

#include <algorithm>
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

}  // namespace

AtomicFile::AtomicFile() = default;

AtomicFile::~AtomicFile() = default;

bool AtomicFile::open(const std::string& path) {
    discard();
    const std::wstring target = wide(path);
    // The name follows the last separator, or the drive of a drive-relative path ("E:name").
    const std::size_t separator = target.find_last_of(L"\\/:");
    const std::size_t name_start = separator == std::wstring::npos ? 0 : separator + 1;
    if (name_start >= target.size()) {
        return false;
    }
    const DWORD attributes = GetFileAttributesW(target.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        return false;
    }

    auto temporary = std::make_unique<Temporary>();
    temporary->target = target;
    const std::wstring stem =
        target.substr(0, name_start) + L"." + target.substr(name_start) + L".";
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
        return false;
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
            return false;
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
            return false;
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
        return false;
    }
    // Write-through: the call returns once the move is on the disk, as the folder sync does
    // on POSIX.
    if (!MoveFileExW(temporary->path.c_str(), temporary->target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        return false;
    }
    temporary->path.clear();
    return true;
}

void AtomicFile::discard() {
    temporary_.reset();
}

}  // namespace kestrel
