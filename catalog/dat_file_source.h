#pragma once
// A DAT file opened to be read a piece at a time through one fixed buffer.
//
// The file is opened without waiting (a FIFO or a device never blocks the open) and the
// checks are made on what was opened, never on the name before it: a folder, a FIFO, a
// device or anything else that is not a regular file is refused, and so is a file larger
// than kMaxDatFileBytes, before a byte is read. A name swapped for another file between a
// check and the open cannot slip past them. Symbolic links are followed: users link their
// DATs into the folder.
// The opening and its checks are the device layer's (device/regular_file.h).

#include <filesystem>
#include <memory>
#include <string>
#include <variant>

#include "catalog/dat_bytes.h"

namespace kestrel {

// The opened file, or why it is not read. A file that grows past the size it had when
// opened ends with a failure ("the file changed while it was read"), never read without bound.
std::variant<std::unique_ptr<DatSource>, std::string> open_dat_file(
    const std::filesystem::path& path);

// The bytes a file source reads at a time.
inline constexpr std::size_t kDatFilePiece = 64 * 1024;

}  // namespace kestrel
