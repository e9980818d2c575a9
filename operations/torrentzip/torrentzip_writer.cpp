/*
 * Builds the whole archive in memory and only then saves it through an atomic file. Entries are
 * put in order first; each then gets a local header, its name and its deflated data, and leaves a
 * Placed record from which the directory is written afterwards. The end record and comment come
 * last, since they hold the directory's place, size and CRC-32. Failure is told by an empty vector
 * with `cause` set, which no real archive can be mistaken for: even one without entries has 44
 * bytes.
 */
#include "operations/torrentzip/torrentzip_writer.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <new>
#include <utility>

#include "device/atomic_file.h"
#include "device/checksums.h"
#include "operations/torrentzip/torrentzip_format.h"

namespace kestrel {
namespace {

using namespace torrentzip;

void put16(std::vector<std::uint8_t>& out, std::uint16_t value) {
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

void put32(std::vector<std::uint8_t>& out, std::uint32_t value) {
    put16(out, static_cast<std::uint16_t>(value));
    put16(out, static_cast<std::uint16_t>(value >> 16));
}

void patch32(std::vector<std::uint8_t>& out, std::size_t at, std::uint32_t value) {
    // Overwrites four bytes that must already be in `out`, low byte first as put32 writes them.
    for (int i = 0; i < 4; ++i)
        out[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// The fields a local header and a central directory record share, from "version needed"
// to the extra field's length.
void put_common_fields(std::vector<std::uint8_t>& out, const std::string& name, std::uint32_t crc,
                       std::uint32_t compressed, std::uint32_t size) {
    put16(out, kVersionNeeded);
    put16(out, flags_for(name));
    put16(out, kMethodDeflate);
    put16(out, kTime);
    put16(out, kDate);
    put32(out, crc);
    put32(out, compressed);
    put32(out, size);
    // The cast loses nothing, as torrentzip_archive refuses names longer than 0xFFFF bytes before
    // it gets here.
    put16(out, static_cast<std::uint16_t>(name.size()));
    put16(out, 0);  // no extra field
}

// Appends the raw deflate stream of `bytes` to `out`; false when zlib fails (memory).
bool append_deflated(std::vector<std::uint8_t>& out, const std::uint8_t* bytes, std::size_t size) {
    z_stream stream{};
    // The negative window bits ask zlib for a raw stream, without its own header and checksum,
    // which is what a zip entry holds. Changing any of these settings could change the archive's
    // bytes.
    if (deflateInit2(&stream, kLevel, Z_DEFLATED, kWindowBits, kMemLevel, Z_DEFAULT_STRATEGY) !=
        Z_OK)
        return false;
    const std::size_t start = out.size();
    try {
        // Room for the worst case is made at once, so `out` does not move while zlib writes into
        // it.
        out.resize(start + deflateBound(&stream, static_cast<uLong>(size)));
    } catch (const std::bad_alloc&) {
        // zlib's state is not freed by unwinding, so it is released here before the exception goes
        // on.
        deflateEnd(&stream);
        throw;
    }
    // zlib counts in 32 bits: the input and output are handed over a gigabyte at a time.
    constexpr std::size_t kStep = std::size_t{1} << 30;
    std::size_t in = 0;
    std::size_t written = start;
    int status = Z_OK;
    while (status == Z_OK) {
        const std::size_t in_step = std::min(kStep, size - in);
        const std::size_t out_step = std::min(kStep, out.size() - written);
        stream.next_in = const_cast<Bytef*>(bytes + in);
        stream.avail_in = static_cast<uInt>(in_step);
        stream.next_out = out.data() + written;
        stream.avail_out = static_cast<uInt>(out_step);
        // Z_FINISH goes with the last piece only: 2.5 GiB taken in whole steps is handed over as
        // 1, 1 and 0.5 GiB, the third finishing the stream. An empty entry finishes in the first
        // round.
        const bool last = in + in_step == size;
        status = deflate(&stream, last ? Z_FINISH : Z_NO_FLUSH);
        in += in_step - stream.avail_in;
        // What zlib left unread or unfilled is offered again in the next round; the loop ends at
        // the stream's end or on an error.
        written += out_step - stream.avail_out;
    }
    deflateEnd(&stream);
    out.resize(written);
    return status == Z_STREAM_END;
}

// What the directory needs to know of an entry once its data are in the archive.
struct Placed {
    std::string name;
    std::uint32_t crc = 0;
    std::uint32_t compressed = 0;
    std::uint32_t size = 0;
    std::uint32_t offset = 0;
};

FileError cause_of(std::errc error) {
    return file_error(std::make_error_code(error), FileAccess::Make);
}

}  // namespace

std::vector<std::uint8_t> torrentzip_archive(std::vector<ZipEntrySource> entries,
                                             FileError& cause) {
    // Done before sorting, because the two slashes sort differently and "a\b" and "a/b" must be
    // seen as one name.
    for (ZipEntrySource& entry : entries)
        std::replace(entry.name.begin(), entry.name.end(), '\\', '/');
    std::sort(entries.begin(), entries.end(), [](const ZipEntrySource& a, const ZipEntrySource& b) {
        const std::string key_a = sort_key(a.name), key_b = sort_key(b.name);
        return key_a != key_b ? key_a < key_b : a.name < b.name;
    });
    // Sorting has put equal names side by side, so neighbours are enough to compare. "A.bin" and
    // "a.bin" count as two names.
    for (std::size_t i = 1; i < entries.size(); ++i) {
        if (entries[i].name == entries[i - 1].name) {
            cause = cause_of(std::errc::file_exists);
            return {};
        }
    }
    std::vector<std::uint8_t> archive;
    std::vector<Placed> placed;
    try {
        for (const ZipEntrySource& entry : entries) {
            // Checked before the casts below narrow the size to 32 bits and the name's length to
            // 16.
            if (entry.size > kLargest || entry.name.size() > 0xFFFF) {
                cause = cause_of(std::errc::file_too_large);
                return {};
            }
            Placed done;
            done.name = entry.name;
            done.size = static_cast<std::uint32_t>(entry.size);
            done.crc = crc32(entry.bytes, done.size);
            done.offset = static_cast<std::uint32_t>(archive.size());
            put32(archive, kLocalHeaderSignature);
            // The compressed size is not known yet, so a zero holds its place until the data are
            // written.
            put_common_fields(archive, done.name, done.crc, 0, done.size);
            archive.insert(archive.end(), done.name.begin(), done.name.end());
            const std::size_t data = archive.size();
            // Turned into the exception so that every shortage of memory ends in the one handler
            // below.
            if (!append_deflated(archive, entry.bytes, entry.size))
                throw std::bad_alloc();
            // Checked after each entry, which also keeps the next entry's offset within 32 bits.
            if (archive.size() > kLargest) {
                cause = cause_of(std::errc::file_too_large);
                return {};
            }
            done.compressed = static_cast<std::uint32_t>(archive.size() - data);
            // The compressed size lies at 18: 4 bytes of signature, five fields of 2 and 4 of
            // CRC-32.
            patch32(archive, done.offset + 18, done.compressed);
            placed.push_back(std::move(done));
        }
        const std::size_t directory = archive.size();
        for (const Placed& entry : placed) {
            put32(archive, kCentralHeaderSignature);
            put16(archive, kVersionMadeBy);
            put_common_fields(archive, entry.name, entry.crc, entry.compressed, entry.size);
            put16(archive, 0);  // no comment
            put16(archive, 0);  // disk 0
            put16(archive, 0);  // internal attributes
            put32(archive, 0);  // external attributes
            put32(archive, entry.offset);
            archive.insert(archive.end(), entry.name.begin(), entry.name.end());
        }
        const std::size_t directory_size = archive.size() - directory;
        // The 44 bytes still to come are counted in before the end record is written.
        if (archive.size() + kEndSize + kCommentSize > kLargest || placed.size() > 0xFFFF) {
            cause = cause_of(std::errc::file_too_large);
            return {};
        }
        // The extra byte takes the terminating zero, which is not copied into the archive. Padding
        // keeps the length fixed: a CRC-32 of 0x1A is written as 0000001A.
        char comment[kCommentSize + 1];
        std::snprintf(comment, sizeof comment, "%s%08X", kCommentPrefix,
                      static_cast<unsigned>(crc32(archive.data() + directory,
                                                  static_cast<std::uint32_t>(directory_size))));
        put32(archive, kEndSignature);
        put16(archive, 0);  // this disk
        put16(archive, 0);  // the directory's disk
        put16(archive, static_cast<std::uint16_t>(placed.size()));
        put16(archive, static_cast<std::uint16_t>(placed.size()));
        put32(archive, static_cast<std::uint32_t>(directory_size));
        put32(archive, static_cast<std::uint32_t>(directory));
        put16(archive, static_cast<std::uint16_t>(kCommentSize));
        archive.insert(archive.end(), comment, comment + kCommentSize);
    } catch (const std::bad_alloc&) {
        cause = cause_of(std::errc::not_enough_memory);
        return {};
    }
    return archive;
}

bool save_torrentzip(const std::string& path, std::vector<ZipEntrySource> entries,
                     FileError& cause) {
    const std::vector<std::uint8_t> archive = torrentzip_archive(std::move(entries), cause);
    // `cause` was already set by the call above.
    if (archive.empty())
        return false;
    AtomicFile file;
    // Each step runs only if the one before it succeeded, so a partly written file is not
    // committed.
    if (file.open(path) && file.write(archive.data(), archive.size()) && file.commit())
        return true;
    cause = file.error();
    return false;
}

}  // namespace kestrel
