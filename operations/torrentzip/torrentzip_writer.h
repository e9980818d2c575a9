#pragma once
// Writing a TorrentZip archive (torrentzip_format.h), all or nothing as images are written.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "device/file_error.h"

namespace kestrel {

// One file to put in an archive; its bytes outlive the call.
struct ZipEntrySource {
    std::string name;  // UTF-8; a "\" becomes "/", as the zip format wants
    const std::uint8_t* bytes = nullptr;
    std::size_t size = 0;
};

// The archive of `entries`, byte for byte: sorted by lower-case name, each deflated by zlib
// at level 9, the fixed fields, no extra field, no data descriptor, and the comment that
// carries the central directory's CRC-32. Empty when an entry or the archive would need
// Zip64 (4 GiB and more; `cause` TooLarge), two entries have one name, or memory ran out.
std::vector<std::uint8_t> torrentzip_archive(std::vector<ZipEntrySource> entries, FileError& cause);

// Saves the archive of `entries` to `path` (the file system's bytes; UTF-8 on Windows)
// through a temporary file that replaces the path only once it is whole and on the disk.
// False, with the cause, when nothing was saved; a file already at the path stays as it was.
bool save_torrentzip(const std::string& path, std::vector<ZipEntrySource> entries,
                     FileError& cause);

}  // namespace kestrel
