#pragma once
// Why the system refused to read, write, make or rename a file: the few reasons a person can
// act on by name, the system's own words for the rest. The front ends word it.

#include <string>
#include <system_error>

namespace kestrel {

enum class FileErrorKind {
    NoSpace,           // the disk (or the user's quota of it) is full
    ReadOnly,          // the file system is mounted or the medium is write-protected
    NoSuchFolder,      // a folder of the path does not exist
    NoSuchFile,        // the file to read does not exist
    PermissionDenied,  // the user may not do this to the file or its folder
    IsAFolder,         // a file was asked for and a folder is there
    TooLarge,          // the file is larger than the file system allows
    Other,             // `system_text` says why
};

struct FileError {
    FileErrorKind kind = FileErrorKind::Other;
    // The system's description of an Other error, in lower case without a final full stop;
    // empty when the system gave none.
    std::string system_text;
};

// What the file was being used for when it failed: a missing path means a missing folder
// when a file was being made in it, a missing file when it was being read.
enum class FileAccess { Read, Make };

// The error of the last failed system call on this thread: errno on POSIX, GetLastError()
// on Windows.
FileError last_file_error(FileAccess access = FileAccess::Read);

// The error a std::filesystem or stream call reported.
FileError file_error(const std::error_code& error, FileAccess access = FileAccess::Read);

}  // namespace kestrel
