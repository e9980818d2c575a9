#pragma once
// The CRC-32s a zip's central directory lists for its entries, read apart from libarchive,
// which checks them but does not tell them: an entry is then known by its name, size and
// CRC-32 before it is expanded.

#include <vector>

#include "device/regular_file.h"
#include "operations/library/image_archive.h"

namespace kestrel {

// Sets the `crc32` of each of `entries` to the one the central directory of the zip in
// `file` lists for its name and size (Zip64 too). Entries the directory does not list
// so, and all of them when it cannot be read, are left as they are.
void add_zip_crcs(RegularFile& file, std::vector<ArchiveEntry>& entries);

}  // namespace kestrel
