#pragma once
// Which files are cartridge images, by their names, and the image files a folder holds.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/console.h"
#include "operations/verify_image.h"

namespace kestrel {

// The console an image file's extension names: .md, .gen, .bin for MD, .sms for SMS (any
// case); none for another.
std::optional<Console> console_of_extension(const std::string& path);

// An image file to check, as `console`'s.
struct ImageFile {
    std::string path;  // the file system's bytes; UTF-8 on Windows
    Console console = Console::MD;
    std::uint64_t size = 0;  // as the file system gave it when found: for progress alone
    // FolderNotListed: `path` is a folder that could not be searched (whole); nothing else
    // is known before the file is read.
    std::optional<VerifyFailure> failure;
    // The hashes the hash cache holds for the file as it is now: it is read for its checks
    // but not hashed again.
    std::optional<ImageHashes> cached;
};

// `files`, and every file under `folders` (their sub-folders too) whose extension names an
// image, as the console `console` names or else as its extension's: sorted by path, each
// path once. Links to folders are not followed (no loop); links to files are, and one that
// leads nowhere is kept, for its check to say so. A folder that cannot be listed is kept as
// an entry of its own that says so.
std::vector<ImageFile> collect_image_files(std::vector<ImageFile> files,
                                           const std::vector<std::string>& folders,
                                           std::optional<Console> console);

}  // namespace kestrel
