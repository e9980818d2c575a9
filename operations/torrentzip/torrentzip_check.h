#pragma once
// Whether a zip archive is TorrentZip (torrentzip_format.h), from its records: the end
// record and its comment, the central directory and the CRC-32 the comment gives it, and
// every local header. The deflated data are not deflated again: an archive whose records all
// fit and whose comment matches its directory is what a TorrentZip writer made, or was
// forged to look like it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

namespace kestrel {

// The first rule an archive breaks; None when it keeps them all.
enum class TorrentZipFault {
    None,
    NoComment,         // the archive does not end in a "TORRENTZIPPED-" comment
    DirectoryChanged,  // the comment's CRC-32 is not the central directory's
    Zip64,             // it has Zip64 records, which no cartridge image needs
    Fields,            // an entry's fixed fields (versions, flags, method, time, date,
                       // attributes, extra field, comment) are not TorrentZip's
    Order,             // the entries are not sorted by lower-case name, or a name is there twice
    Layout,            // the records are not one after the other as the directory says, or a
                       // local header differs from its directory record
};

struct TorrentZipCheck {
    TorrentZipFault fault = TorrentZipFault::None;
    std::string entry;  // the entry the fault was found at, when it is one entry's
    int entries = 0;    // how many the directory lists, once it is read
};

// Checks the `size` bytes of a whole zip archive at `archive`.
TorrentZipCheck check_torrentzip(const std::uint8_t* archive, std::size_t size);

// Checks the zip archive at `path` (the file system's bytes; UTF-8 on Windows), read whole
// when it is a regular file of at most `limit` bytes; none when it cannot be read so.
std::optional<TorrentZipCheck> check_torrentzip_file(const std::string& path, std::uint64_t limit);

}  // namespace kestrel
