#pragma once
// How file_error.cpp and its platform files share the reading of the system's codes.

#include <string>

#include "device/file_error.h"

namespace kestrel {

// An errno value (or a std::generic_category() code, which is one on every system).
FileError file_error_from_errno(int code, FileAccess access);

// A std::system_category() code: errno on POSIX, a Win32 error code on Windows.
FileError file_error_from_system(int code, FileAccess access);

// The system's text as a FileError carries it: lower case, no final full stop or line end.
std::string system_sentence(std::string text);

}  // namespace kestrel
