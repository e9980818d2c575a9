#pragma once
// Appending a record to a log file so that a crash can cut only the record being written,
// never an earlier one.

#include <filesystem>
#include <string>

#include "device/file_error.h"

namespace kestrel {

// Appends `bytes` to `file` (made when missing) in one write at the file's end (O_APPEND;
// FILE_APPEND_DATA on Windows), then flushes it to the disk. False when the file cannot be
// opened or the write or the flush fails or is short; `cause` then says why.
bool append_to_file(const std::filesystem::path& file, const std::string& bytes, FileError& cause);

}  // namespace kestrel
