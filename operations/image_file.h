#pragma once
// Reading an image file on disk whole, with the limits a cartridge image has.

#include <cstdint>
#include <string>
#include <vector>

#include "device/console.h"

namespace kestrel {

// Why a file could not be read as an image.
enum class VerifyFailure {
    Missing,      // no such file
    NotAFile,     // a folder, FIFO, device or anything but a regular file
    TooLarge,     // larger than the console's address space: no cartridge image
    Empty,        // no bytes
    ReadFailed,   // the file could not be read whole
    OutOfMemory,  // no memory to hold it
};

struct ImageFile {
    std::vector<std::uint8_t> bytes;  // empty when it could not be read
    VerifyFailure failure = VerifyFailure::ReadFailed;
};

// Reads the image file at `path` (the file system's bytes; UTF-8 on Windows) as `console`'s.
// Files that are not regular files, and those larger than the console's address space,
// are refused before they are read.
ImageFile read_image_file(const std::string& path, Console console);

}  // namespace kestrel
