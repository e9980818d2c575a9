#pragma once
// An entry of a TorrentZip archive expanded, for comparing what a library holds.

#include <cstdint>
#include <optional>
#include <vector>

#include "operations/torrentzip_check.h"

namespace kestrel {

// The bytes of `entry` of the archive at `archive` (whole, as checked): none when its
// deflated data are damaged or do not expand to the size and CRC-32 the archive gives.
std::optional<std::vector<std::uint8_t>> zip_entry_bytes(const std::uint8_t* archive,
                                                         const TorrentZipEntry& entry);

}  // namespace kestrel
