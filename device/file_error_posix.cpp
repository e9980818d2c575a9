/*
 * Sends both entry points to the errno table, since system codes on POSIX are errno values.
 */
#include <cerrno>

#include "device/file_error.h"
#include "device/file_error_system.h"

namespace kestrel {

FileError file_error_from_system(int code, FileAccess access) {
    return file_error_from_errno(code, access);
}

FileError last_file_error(FileAccess access) {
    return file_error_from_errno(errno, access);
}

}  // namespace kestrel
