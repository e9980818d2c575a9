#pragma once
// The system's reason for a file's failure, as kestrel-cli words it.

#include <string>

#include "device/file_error.h"

namespace kestrel::cli {

// A short lower-case phrase: "no space left on the device", "read-only file system"...
std::string file_cause_text(const FileError& error);

}  // namespace kestrel::cli
