/*
 * Sorts error codes into the kinds the front ends can word, and keeps the system's text only for
 * codes without a kind. file_error picks the table by the error's category; the errno table is
 * here, the one for system codes comes from the platform's file.
 */
#include "device/file_error.h"

#include <cctype>
#include <cerrno>

#include "device/file_error_system.h"

namespace kestrel {

FileError file_error_from_errno(int code, FileAccess access) {
    switch (code) {
        case ENOSPC:
#ifdef EDQUOT
        case EDQUOT:
#endif
            return {FileErrorKind::NoSpace, {}};
        case EROFS:
            return {FileErrorKind::ReadOnly, {}};
        case ENOTDIR:
            return {FileErrorKind::NoSuchFolder, {}};
        case ENOENT:
            return {access == FileAccess::Make ? FileErrorKind::NoSuchFolder
                                               : FileErrorKind::NoSuchFile,
                    {}};
        case EACCES:
        case EPERM:
            return {FileErrorKind::PermissionDenied, {}};
        case EISDIR:
            return {FileErrorKind::IsAFolder, {}};
        case EFBIG:
            return {FileErrorKind::TooLarge, {}};
        default:
            return {FileErrorKind::Other, system_sentence(std::generic_category().message(code))};
    }
}

std::string system_sentence(std::string text) {
    // "Access is denied.\r\n" loses its line end, then the full stop, and ends as "access is
    // denied".
    while (!text.empty() &&
           (text.back() == '.' || std::isspace(static_cast<unsigned char>(text.back()))))
        text.pop_back();
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

FileError file_error(const std::error_code& error, FileAccess access) {
    // The same number differs by category: 5 is EIO as an errno value but ERROR_ACCESS_DENIED in
    // Win32.
    if (error.category() == std::generic_category())
        return file_error_from_errno(error.value(), access);
    return file_error_from_system(error.value(), access);
}

}  // namespace kestrel
