#pragma once
// A folder of images named after their cartridges, as `dump -o DIR/` and shelf mode fill it:
// the dump writes to a temporary name in the folder, and the image then takes its name
// without replacing any file there. Shelf mode keeps each image once, known by its SHA-1.
// Images are kept plain or each in a TorrentZip archive of its own.

#include <cstdint>
#include <optional>
#include <string>

#include "device/console.h"
#include "device/file_error.h"
#include "operations/library/hash_cache.h"
#include "operations/library/image_files.h"

namespace kestrel {

// How a library keeps a cartridge's image.
enum class ImageForm {
    Plain,       // the image file itself, "Title.md"
    TorrentZip,  // a TorrentZip archive holding the image, "Game.zip"
};

// The image's path in `folder`: the title made safe (safe_file_name.h), or "cartridge" when
// nothing of it is left, with the console's extension (".md", ".sms"), or ".zip" for an
// archive; from `number` 2 on, " (number)" follows the name, as in "Name (2).md".
std::string image_path_in(const std::string& folder, Console console, const std::string& title,
                          int number = 1, ImageForm form = ImageForm::Plain);

// The name of the image inside its archive when no DAT names it: the title made safe, or
// "cartridge", with the console's extension.
std::string image_entry_name(Console console, const std::string& title);

// Whether `path` names a zip archive: it ends in ".zip", in any case.
bool names_zip_archive(const std::string& path);

// The title a DAT's rom name gives an image: the name without the extension DATs give their
// rom files ("Game (World).md" -> "Game (World)").
std::string dat_rom_title(const std::string& rom_name);

// The name a dump writes to before the image is named, unique to this process.
std::string temporary_image_path(const std::string& folder);

// Makes `folder` with every missing folder above it. False, with the cause, when it cannot
// be made or is a file.
bool make_folder(const std::string& folder, FileError& cause);

// An image file directly in `folder` of `size` bytes whose SHA-1 (lower-case hex) is `sha1`,
// or an image entry of an archive there; none when there is none. `except` (a path) is not
// looked at. A file (an entry) of that size is read and hashed unless `cache`, when given,
// knows it unchanged; what is read is kept in it.
std::optional<ImageFile> image_file_like(const std::string& folder, std::uint64_t size,
                                         const std::string& sha1, const std::string& except = {},
                                         HashCache* cache = nullptr);

// How an image found its place in the library.
enum class Shelved {
    Stored,        // under its own name, or a numbered one where the name was taken
    AlreadyThere,  // an image with its bytes was there: the new one was removed
    NotStored,     // it could not be named: removed, nothing kept
};

struct ShelvedImage {
    Shelved how = Shelved::NotStored;
    std::string path;  // the image kept, or the one already there, as image_name names it
    std::string file;  // the file that holds it: the image, or the archive of an entry
};

// Gives `written`, a finished image in `folder` (for TorrentZip, the archive holding it), its
// place: none when an image with the same bytes is there already, plain or in an archive
// (image_file_like, through `cache` when given), else the first free name of image_path_in
// (1, 2, 3...). No file of the folder is replaced.
ShelvedImage shelve_image(const std::string& folder, const std::string& written, Console console,
                          const std::string& title, std::uint64_t size, const std::string& sha1,
                          ImageForm form = ImageForm::Plain, HashCache* cache = nullptr);

}  // namespace kestrel
