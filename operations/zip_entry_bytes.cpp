#include "operations/zip_entry_bytes.h"

#include <zlib.h>

#include <new>

#include "device/checksums.h"
#include "operations/torrentzip_format.h"

namespace kestrel {

std::optional<std::vector<std::uint8_t>> zip_entry_bytes(const std::uint8_t* archive,
                                                         const TorrentZipEntry& entry) {
    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(entry.size);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    z_stream stream{};
    if (inflateInit2(&stream, torrentzip::kWindowBits) != Z_OK)
        return std::nullopt;
    stream.next_in = const_cast<Bytef*>(archive + entry.data);
    stream.avail_in = entry.compressed;
    stream.next_out = bytes.data();
    stream.avail_out = entry.size;
    // The size the archive gives is all the room there is: data that would expand beyond it
    // end the stream unfinished.
    const int status = inflate(&stream, Z_FINISH);
    const bool whole = status == Z_STREAM_END && stream.avail_out == 0;
    inflateEnd(&stream);
    if (!whole || crc32(bytes.data(), entry.size) != entry.crc32)
        return std::nullopt;
    return bytes;
}

}  // namespace kestrel
