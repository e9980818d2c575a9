#pragma once
// Zip (stored, deflated, Zip64) and 7z archives of images, read with libarchive: the entries
// an archive lists, and one entry's bytes, expanded in memory. Nothing is ever extracted: an
// entry's name is only a name ("../x.md" too), and an archive inside an archive is an entry
// like any other, never opened.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "operations/library/verify_image.h"

namespace kestrel {

// A file an archive holds, as its directory lists it.
struct ArchiveEntry {
    std::size_t index = 0;               // its place among the archive's entries, folders counted
    std::string name;                    // as the archive names it, in UTF-8
    std::optional<std::uint64_t> size;   // the expanded size the archive lists
    std::optional<std::uint32_t> crc32;  // the CRC-32 the archive's directory lists
    bool encrypted = false;
};

// What an archive holds, or why it could not be listed.
struct ArchiveListing {
    std::vector<ArchiveEntry> entries;  // its files (no folders), in the archive's order
    // None: `entries` is the whole archive. Else nothing is listed: Missing, NotAFile,
    // ReadFailed (the file), ArchiveNotRead (its contents), Encrypted (its directory).
    std::optional<VerifyFailure> failure;
};

// Whether the file's extension names an archive read here: .zip or .7z (any case).
bool is_archive_name(const std::string& path);

// The entries of the archive at `path` (the file system's bytes; UTF-8 on Windows). A FIFO
// or a device is refused before anything is read, as image files are.
ArchiveListing list_archive(const std::string& path);

// Expands `entry` of the archive at `path` into `buffer`'s memory. Reading stops once the
// entry has given more than `limit` bytes (EntryTooLarge), whatever size the archive lists:
// an entry that expands without end costs no more than `limit`.
ImageBytes read_archive_entry(const std::string& path, const ArchiveEntry& entry,
                              std::uint64_t limit, std::vector<std::uint8_t> buffer = {});

}  // namespace kestrel
