/*
 * Sorts Win32 error codes into the same kinds as the errno table. A code without a kind gets its
 * text from FormatMessageW, converted to UTF-8 and then trimmed by system_sentence.
 * last_file_error feeds GetLastError() into the same switch.
 */
#include <windows.h>

#include "device/file_error.h"
#include "device/file_error_system.h"

namespace kestrel {
namespace {

// The system's own description of `code`, in UTF-8; empty when it has none.
std::string system_message(DWORD code) {
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system makes the buffer and stores its address in text, hence the
    // cast of a pointer to a pointer. IGNORE_INSERTS leaves placeholders such as %1 as they are,
    // as no arguments are passed for them.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT), reinterpret_cast<LPWSTR>(&text),
        0, nullptr);
    std::string message;
    if (length > 0) {
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), nullptr,
                                              0, nullptr, nullptr);
        message.resize(static_cast<std::size_t>(bytes > 0 ? bytes : 0));
        if (bytes > 0)
            WideCharToMultiByte(CP_UTF8, 0, text, static_cast<int>(length), message.data(), bytes,
                                nullptr, nullptr);
    }
    // Frees the system's buffer. When the call failed, text is still null, which LocalFree
    // accepts.
    LocalFree(text);
    return message;
}

}  // namespace

FileError file_error_from_system(int code, FileAccess access) {
    switch (static_cast<DWORD>(code)) {
        case ERROR_DISK_FULL:
        case ERROR_HANDLE_DISK_FULL:
            return {FileErrorKind::NoSpace, {}};
        case ERROR_WRITE_PROTECT:
            return {FileErrorKind::ReadOnly, {}};
        case ERROR_PATH_NOT_FOUND:
        case ERROR_INVALID_DRIVE:
            return {FileErrorKind::NoSuchFolder, {}};
        case ERROR_FILE_NOT_FOUND:
            // A file being made cannot itself be missing, so the folder must be.
            return {access == FileAccess::Make ? FileErrorKind::NoSuchFolder
                                               : FileErrorKind::NoSuchFile,
                    {}};
        case ERROR_ACCESS_DENIED:
            return {FileErrorKind::PermissionDenied, {}};
        case ERROR_FILE_TOO_LARGE:
            return {FileErrorKind::TooLarge, {}};
        default:
            return {FileErrorKind::Other,
                    system_sentence(system_message(static_cast<DWORD>(code)))};
    }
}

FileError last_file_error(FileAccess access) {
    // Must run before another Windows call on this thread, which could replace the code.
    return file_error_from_system(static_cast<int>(GetLastError()), access);
}

}  // namespace kestrel
