#pragma once
// Which files are cartridge images, by their names, and the image files a folder holds.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "device/console.h"
#include "operations/library/image_archive.h"
#include "operations/library/verify_image.h"

namespace kestrel {

// The console an image file's extension names: .md, .gen, .bin for MD, .sms for SMS (any
// case); none for another.
std::optional<Console> console_of_extension(const std::string& path);

// An image file to check, as `console`'s: a file of its own, or an entry of an archive.
struct ImageFile {
    std::string path;  // the file system's bytes; UTF-8 on Windows. An entry's: the archive
    Console console = Console::MD;
    // As the file system or the archive gave it when found: for progress alone.
    std::uint64_t size = 0;
    // Known before the file is read: FolderNotListed (`path` is a folder that could not be
    // searched whole), the archive's failure (`path` is an archive that could not be
    // listed), or the entry's own (Encrypted, EntryTooLarge) as the archive lists it.
    std::optional<VerifyFailure> failure;
    std::optional<ArchiveEntry> entry;  // an image inside the archive at `path`
    // The hashes the hash cache holds for the file (or the entry) as it is now: it is read
    // for its checks but not hashed again.
    std::optional<ImageHashes> cached;
};

// What names the image for a person: its path, or for an entry the archive's path and the
// entry's name, "lib/Game (USA).zip › Game (USA).md".
std::string image_name(const ImageFile& file);
// The same for the file at `path` and, when not empty, its archive entry `entry`.
std::string image_name(const std::string& path, const std::string& entry);

// Reads the image `file` names, a file or an archive's entry, into `buffer`'s memory when it
// holds enough, by the rules of read_image_file.
ImageBytes read_image(const ImageFile& file, std::vector<std::uint8_t> buffer = {});

// `files`, and every file under `folders` (their sub-folders too) whose extension names an
// image, as the console `console` names or else as its extension's; every archive among
// them (.zip, .7z) stands for each of its entries whose extension names an image, by the
// same rule: sorted by path and entry, each once. Links to folders are not followed (no
// loop); links to files are, and one that leads nowhere is kept, for its check to say so. A
// folder that cannot be listed, and an archive, are kept as an entry of their own that says
// so.
std::vector<ImageFile> collect_image_files(std::vector<ImageFile> files,
                                           const std::vector<std::string>& folders,
                                           std::optional<Console> console);

// The one image of the archive at `path`, as `console`'s or else as its entry's extension's:
// NoImageInArchive or SeveralImagesInArchive in `failure` when it holds none or more than
// one, or the archive's failure. Where one image is wanted (compare, a ROM file).
ImageFile single_archive_image(const std::string& path, std::optional<Console> console);

}  // namespace kestrel
