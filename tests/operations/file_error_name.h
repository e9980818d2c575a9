#pragma once
// The name of a file error's kind, as the event logs of the core's tests print it.

#include <string>

#include "device/file_error.h"

namespace kestrel::test {

inline std::string file_error_name(const FileError& error) {
    switch (error.kind) {
        case FileErrorKind::NoSpace:
            return "NoSpace";
        case FileErrorKind::ReadOnly:
            return "ReadOnly";
        case FileErrorKind::NoSuchFolder:
            return "NoSuchFolder";
        case FileErrorKind::NoSuchFile:
            return "NoSuchFile";
        case FileErrorKind::PermissionDenied:
            return "PermissionDenied";
        case FileErrorKind::IsAFolder:
            return "IsAFolder";
        case FileErrorKind::TooLarge:
            return "TooLarge";
        case FileErrorKind::Other:
            break;
    }
    return "Other(" + error.system_text + ")";
}

}  // namespace kestrel::test
