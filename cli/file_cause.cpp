#include "cli/file_cause.h"

namespace kestrel::cli {

std::string file_cause_text(const FileError& error) {
    switch (error.kind) {
        case FileErrorKind::NoSpace:
            return "no space left on the device";
        case FileErrorKind::ReadOnly:
            return "read-only file system";
        case FileErrorKind::NoSuchFolder:
            return "no such folder";
        case FileErrorKind::NoSuchFile:
            return "no such file";
        case FileErrorKind::PermissionDenied:
            return "permission denied";
        case FileErrorKind::IsAFolder:
            return "a folder has that name";
        case FileErrorKind::TooLarge:
            return "the file is too large for the file system";
        case FileErrorKind::Other:
            break;
    }
    return error.system_text.empty() ? "the system gave no reason" : error.system_text;
}

}  // namespace kestrel::cli
