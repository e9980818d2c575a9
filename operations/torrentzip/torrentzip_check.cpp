/*
 * Judges a zip archive by its records alone, first from the end and then from the front. The end
 * record sits at a fixed distance from the last byte, and the directory's place and CRC-32 are
 * settled from it before a directory record is parsed. One pass over the directory then pairs each
 * record with its local header, carrying along the previous name and the offset where the next
 * local header must begin. The first broken rule ends the check, so each step may rely on the
 * bounds the steps before it proved.
 */
#include "operations/torrentzip/torrentzip_check.h"

#include <cstring>
#include <filesystem>

#include "device/checksums.h"
#include "device/whole_file.h"
#include "operations/torrentzip/torrentzip_format.h"

namespace kestrel {
namespace {

using namespace torrentzip;

std::uint16_t get16(const std::uint8_t* at) {
    // Built byte by byte, low byte first, so neither the host's byte order nor the alignment of
    // `at` matters: 50 4B gives 0x4B50. The caller has to know that both bytes are there.
    return static_cast<std::uint16_t>(at[0] | at[1] << 8);
}

std::uint32_t get32(const std::uint8_t* at) {
    // The high half is widened to unsigned before the shift; as an int, a half of 0x8000 or more
    // would be shifted into the sign bit.
    return get16(at) | static_cast<std::uint32_t>(get16(at + 2)) << 16;
}

// The eight upper-case hexadecimal digits at `text` as a number; false when they are not.
bool parse_upper_hex(const std::uint8_t* text, std::uint32_t& value) {
    value = 0;
    for (int i = 0; i < 8; ++i) {
        const char c = static_cast<char>(text[i]);
        // Lower-case digits are refused, since the comment is written in upper case and has to
        // match to the byte.
        const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
        if (digit < 0)
            return false;
        // Eight digits of four bits fill the 32 bits exactly, so nothing is shifted out:
        // "0000001A" gives 1, then 1 * 16 + 10 = 26.
        value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    return true;
}

// The fields from "version needed" on that a local header and a directory record share.
struct CommonFields {
    std::uint16_t version_needed, flags, method, time, date;
    std::uint32_t crc, compressed, size;
    std::uint16_t name_size, extra_size;
};

CommonFields common_fields(const std::uint8_t* at) {
    // The fields span 26 bytes. From offset 4 of a local header they end at its 30th byte, and
    // from offset 6 of a directory record at offset 32, so a caller that has checked the fixed
    // header size may read them all.
    return {get16(at),      get16(at + 2),  get16(at + 4),  get16(at + 6),  get16(at + 8),
            get32(at + 10), get32(at + 14), get32(at + 18), get16(at + 22), get16(at + 24)};
}

bool same_fields(const CommonFields& a, const CommonFields& b) {
    return a.version_needed == b.version_needed && a.flags == b.flags && a.method == b.method &&
           a.time == b.time && a.date == b.date && a.crc == b.crc && a.compressed == b.compressed &&
           a.size == b.size && a.name_size == b.name_size && a.extra_size == b.extra_size;
}

bool fixed_fields(const CommonFields& fields, const std::string& name) {
    // The flags depend on the name: 2 for plain ASCII, 0x0802 when a byte lies beyond it.
    return fields.version_needed == kVersionNeeded && fields.flags == flags_for(name) &&
           fields.method == kMethodDeflate && fields.time == kTime && fields.date == kDate &&
           fields.extra_size == 0;
}

bool zip64_marked(const CommonFields& fields) {
    // Version 4.5 of the zip format brought in Zip64, and a size of all ones says that the real
    // one is in a Zip64 extra field.
    return fields.version_needed >= 45 || fields.compressed == 0xFFFFFFFFu ||
           fields.size == 0xFFFFFFFFu;
}

TorrentZipCheck fault(TorrentZipFault kind, int entries, std::string entry = {}) {
    return {kind, std::move(entry), entries};
}

}  // namespace

TorrentZipCheck check_torrentzip(const std::uint8_t* archive, std::size_t size) {
    // The end record closes the archive, with the comment as its last 22 bytes.
    if (size < kEndSize + kCommentSize)
        return fault(TorrentZipFault::NoComment, 0);
    const std::uint8_t* end = archive + size - kEndSize - kCommentSize;
    const std::uint8_t* comment = end + kEndSize;
    std::uint32_t named_crc = 0;
    // The prefix is compared without its terminating zero, and the eight digits right after it
    // become `named_crc`.
    if (get32(end) != kEndSignature || get16(end + 20) != kCommentSize ||
        std::memcmp(comment, kCommentPrefix, sizeof kCommentPrefix - 1) != 0 ||
        !parse_upper_hex(comment + sizeof kCommentPrefix - 1, named_crc))
        return fault(TorrentZipFault::NoComment, 0);
    const std::uint16_t count = get16(end + 10);
    const std::uint32_t directory_size = get32(end + 12);
    const std::uint32_t directory = get32(end + 16);
    if (count == 0xFFFF || directory_size == 0xFFFFFFFFu || directory == 0xFFFFFFFFu)
        return fault(TorrentZipFault::Zip64, 0);
    const std::size_t end_offset = static_cast<std::size_t>(end - archive);
    // The directory must end exactly where the end record begins. Its offset is compared first so
    // that the subtraction cannot wrap, and together the tests prove the range the CRC-32 below
    // reads.
    if (get16(end + 4) != 0 || get16(end + 6) != 0 || get16(end + 8) != count ||
        directory > end_offset || end_offset - directory != directory_size)
        return fault(TorrentZipFault::Layout, count);
    if (crc32(archive + directory, directory_size) != named_crc)
        return fault(TorrentZipFault::DirectoryChanged, count);

    std::size_t record = directory;
    std::size_t next_local = 0;  // where the next entry's local header must begin
    std::string previous;
    for (int i = 0; i < count; ++i) {
        // `record` never passes `end_offset`, because each record's full size is checked before it
        // is stepped over; the subtraction therefore cannot wrap.
        if (end_offset - record < kCentralHeaderSize ||
            get32(archive + record) != kCentralHeaderSignature)
            return fault(TorrentZipFault::Layout, count);
        const std::uint8_t* at = archive + record;
        const CommonFields fields = common_fields(at + 6);
        // The comment's length is counted in although a comment is refused further down, so the
        // bounds test covers all the record claims to hold.
        const std::size_t record_size =
            kCentralHeaderSize + fields.name_size + fields.extra_size + get16(at + 32);
        if (end_offset - record < record_size)
            return fault(TorrentZipFault::Layout, count);
        const std::string name(reinterpret_cast<const char*>(at + kCentralHeaderSize),
                               fields.name_size);
        // Tested before the fixed fields, which such an entry would break too, so that it is
        // reported as Zip64.
        if (zip64_marked(fields))
            return fault(TorrentZipFault::Zip64, count, name);
        if (get16(at + 4) != kVersionMadeBy || !fixed_fields(fields, name) || get16(at + 32) != 0 ||
            get16(at + 34) != 0 || get16(at + 36) != 0 || get32(at + 38) != 0)
            return fault(TorrentZipFault::Fields, count, name);
        if (i > 0) {
            // Names with equal keys are ordered by their raw bytes: "A.bin" comes before "a.bin".
            // The same name twice fails both comparisons.
            const std::string key = sort_key(name), previous_key = sort_key(previous);
            if (!(previous_key < key || (previous_key == key && previous < name)))
                return fault(TorrentZipFault::Order, count, name);
        }
        // Its local header: where the one before ended, the same fields, the same name.
        const std::uint32_t local = get32(at + 42);
        // `next_local` is at most `directory`, at the start and after each turn, so once `local`
        // equals it the subtraction cannot wrap. A gap or an overlap between entries fails here.
        if (local != next_local || directory - local < kLocalHeaderSize)
            return fault(TorrentZipFault::Layout, count, name);
        const std::uint8_t* header = archive + local;
        const CommonFields local_fields = common_fields(header + 4);
        const std::size_t local_end = static_cast<std::size_t>(local) + kLocalHeaderSize +
                                      local_fields.name_size + local_fields.extra_size;
        // The order matters: the header's end is known to lie within the data and its name to be
        // as long as the record's before the names are compared, and only then is the room left
        // for the compressed data worked out.
        if (get32(header) != kLocalHeaderSignature || local_end > directory ||
            !same_fields(local_fields, fields) ||
            std::memcmp(header + kLocalHeaderSize, name.data(), name.size()) != 0 ||
            directory - local_end < fields.compressed)
            return fault(TorrentZipFault::Layout, count, name);
        next_local = local_end + fields.compressed;
        previous = name;
        record += record_size;
    }
    // No bytes may remain between the last entry's data and the directory, or after the last
    // record. With no entries this holds only when the directory is empty and starts at offset 0.
    if (next_local != directory || record != end_offset)
        return fault(TorrentZipFault::Layout, count);
    return fault(TorrentZipFault::None, count);
}

std::optional<TorrentZipCheck> check_torrentzip_file(const std::string& path, std::uint64_t limit) {
    const WholeFile file = read_whole_file(std::filesystem::u8path(path), limit);
    // A file that could not be read gives no verdict at all, which differs from an archive found
    // at fault.
    if (file.failure)
        return std::nullopt;
    return check_torrentzip(file.bytes.data(), file.bytes.size());
}

}  // namespace kestrel
