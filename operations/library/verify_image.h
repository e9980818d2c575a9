#pragma once
// Checking an image file already on disk, no dumper needed: its size, its four hashes, the
// header's checksum, the catalogue and the DATs, by the same rules as a dump's checks.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "catalog/dat_library.h"
#include "device/console.h"
#include "device/image_hashes.h"
#include "operations/dump/image_checks.h"
#include "operations/verification_events.h"

namespace kestrel {

// What the checks found of one image file.
struct ImageVerdict {
    std::uint32_t size = 0;
    ImageHashes hashes;
    ImageChecks checks;
    std::optional<DatVerified> dat;           // the DAT entry that verifies it
    std::vector<DatConflictFound> conflicts;  // entries whose CRC-32 alone agrees
    DumpWitness witness = DumpWitness::Nothing;
    std::string title;  // MD: the header's title as UTF-8 (overseas, else domestic); else empty
};

// Why a file could not be checked.
enum class VerifyFailure {
    Missing,          // no such file
    NotAFile,         // a folder, FIFO, device or anything but a regular file
    TooLarge,         // larger than the console's address space: no cartridge image
    Empty,            // no bytes
    ReadFailed,       // the file could not be read whole
    OutOfMemory,      // no memory to hold it
    FolderNotListed,  // a folder to search for images could not be listed (whole)
    // An archive (image_archive.h) and its entries:
    ArchiveNotRead,    // not a zip or 7z archive that can be listed: damaged, truncated, other
    NoImageInArchive,  // where one image was wanted: the archive holds none
    SeveralImagesInArchive,  // where one image was wanted: the archive holds more than one
    Encrypted,               // the entry is encrypted
    EntryTooLarge,           // the entry expands past the console's address space
    EntryBadCrc,             // the entry's bytes do not match the CRC-32 the archive lists
    EntryUnreadable,         // the entry could not be expanded whole: damaged, truncated, lying
                             // about its size, or compressed by a method not read here
    DictionaryTooLarge,      // a 7z whose coders ask more memory than an image needs
};

struct VerifyResult {
    std::optional<ImageVerdict> verdict;  // none when the file could not be checked
    VerifyFailure failure = VerifyFailure::ReadFailed;
};

// An image file's bytes, read whole in one pass, or why they were not.
struct ImageBytes {
    std::vector<std::uint8_t> bytes;
    std::optional<VerifyFailure> failure;  // none: `bytes` holds the whole image
};

// The largest image a cartridge of the console can hold: its address space.
std::uint64_t largest_image(Console console);

// Reads the image file at `path` (the file system's bytes; UTF-8 on Windows) as `console`'s.
// Files that are not regular files, and those larger than the console's address space, are
// refused from the opened file before they are read; a FIFO never makes it wait. The bytes
// go into `buffer`'s memory when it holds enough.
ImageBytes read_image_file(const std::string& path, Console console,
                           std::vector<std::uint8_t> buffer = {});

// The checks of an image read whole, as `console`'s, whose hashes are `hashes`, against
// `dats` when given.
ImageVerdict judge_image(Console console, const std::vector<std::uint8_t>& image,
                         ImageHashes hashes, const DatLibrary* dats);

}  // namespace kestrel
