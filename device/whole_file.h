#pragma once
// Reading a file whole, in one pass, when it is a regular file: a FIFO, a device or a folder
// is refused from the opened handle, before anything is read and without waiting for a
// writer, so that no name swapped in after a check can block the reader.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

namespace kestrel {

// Why a file was not read.
enum class WholeFileFailure {
    Missing,      // no such file (also a link that leads nowhere)
    NotAFile,     // a folder, FIFO, device or anything but a regular file
    TooLarge,     // larger than the limit the caller gave
    ReadFailed,   // it could not be opened or read whole, or it changed size meanwhile
    OutOfMemory,  // no memory to hold it
};

struct WholeFile {
    std::vector<std::uint8_t> bytes;
    std::optional<WholeFileFailure> failure;  // none: `bytes` holds the whole file
};

// Reads `file` whole when it is a regular file of at most `limit` bytes, into `buffer`'s
// memory when it holds enough (a caller reading many files spares the system's allocation
// and clearing of each).
WholeFile read_whole_file(const std::filesystem::path& file, std::uint64_t limit,
                          std::vector<std::uint8_t> buffer = {});

}  // namespace kestrel
