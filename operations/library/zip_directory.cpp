/*
 * Finds a zip's central directory from the end of the file, loads it whole and walks its records
 * in order, copying each matched record's CRC-32 into the caller's entry. Where a classic 32-bit
 * field is saturated, the value comes from its Zip64 counterpart instead, for the directory's
 * place as for an entry's size. Damage met during the walk ends it, and entries matched before
 * that keep their CRC-32s.
 */
#include "operations/library/zip_directory.h"

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

namespace kestrel {
namespace {

constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::uint32_t kZip64EndSignature = 0x06064b50;
constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
constexpr std::uint32_t kEntrySignature = 0x02014b50;
constexpr std::size_t kEndSize = 22;
constexpr std::size_t kLocatorSize = 20;
constexpr std::size_t kZip64EndSize = 56;
constexpr std::size_t kEntrySize = 46;
// The end record sits behind a comment of at most 65535 bytes.
constexpr std::size_t kLongestTail = kEndSize + 0xFFFF;
// A directory of a cartridge collection's entries stays far below this.
constexpr std::uint64_t kLargestDirectory = 64u << 20;

// Zip fields are little-endian; joining them byte by byte works on any host and at any alignment.
// Bytes 50 4B give 0x4B50.
std::uint16_t le16(const std::uint8_t* bytes) {
    return std::uint16_t(bytes[0] | bytes[1] << 8);
}

std::uint32_t le32(const std::uint8_t* bytes) {
    return std::uint32_t(le16(bytes)) | std::uint32_t(le16(bytes + 2)) << 16;
}

std::uint64_t le64(const std::uint8_t* bytes) {
    return std::uint64_t(le32(bytes)) | std::uint64_t(le32(bytes + 4)) << 32;
}

// Where the central directory lies: its offset and size.
struct DirectoryPlace {
    std::uint64_t offset = 0;
    std::uint64_t size = 0;
};

std::optional<DirectoryPlace> directory_place(RegularFile& file) {
    // At most 22 + 65535 + 20 = 65577 bytes: one read covers the longest comment and the Zip64
    // locator just before the end record.
    const std::uint64_t tail_size =
        std::min<std::uint64_t>(file.size(), kLongestTail + kLocatorSize);
    if (tail_size < kEndSize)
        return std::nullopt;
    const std::uint64_t tail_offset = file.size() - tail_size;
    std::vector<std::uint8_t> tail(std::size_t(tail_size), 0);
    if (!file.read_at(tail_offset, tail.data(), tail.size()))
        return std::nullopt;
    // The last end record whose comment reaches the end of the file.
    for (std::size_t at = tail.size() - kEndSize + 1; at-- > 0;) {
        const std::uint8_t* end = &tail[at];
        // The signature may also occur by chance inside a comment, so the comment length must fit
        // exactly: in a tail of 32 bytes, a record at 0 needs a comment of 10.
        if (le32(end) != kEndSignature || at + kEndSize + le16(end + 20) != tail.size())
            continue;
        // The record stores the size (at 12) before the offset (at 16), the reverse of the
        // struct's order.
        DirectoryPlace place{le32(end + 16), le32(end + 12)};
        const bool zip64 =
            le16(end + 10) == 0xFFFF || place.offset == 0xFFFFFFFF || place.size == 0xFFFFFFFF;
        if (!zip64)
            return place;
        // The distance is tested first: with fewer than 20 bytes ahead of the end record, the
        // index would wrap below zero.
        if (at < kLocatorSize || le32(&tail[at - kLocatorSize]) != kZip64LocatorSignature)
            return std::nullopt;
        std::vector<std::uint8_t> end64(kZip64EndSize, 0);
        if (!file.read_at(le64(&tail[at - kLocatorSize + 8]), end64.data(), end64.size()) ||
            le32(end64.data()) != kZip64EndSignature)
            return std::nullopt;
        return DirectoryPlace{le64(&end64[48]), le64(&end64[40])};
    }
    return std::nullopt;
}

// The expanded size in an entry's Zip64 extra field, which comes first in it.
std::optional<std::uint64_t> zip64_size(const std::uint8_t* extra, std::size_t length) {
    for (std::size_t at = 0; at + 4 <= length;) {
        const std::uint16_t id = le16(extra + at);
        const std::uint16_t size = le16(extra + at + 2);
        if (at + 4 + size > length)
            return std::nullopt;
        // Other fields are stepped over by their 4-byte head and their data: one with 5 bytes of
        // data moves `at` by 9.
        if (id == 0x0001 && size >= 8)
            return le64(extra + at + 4);
        at += 4 + std::size_t(size);
    }
    return std::nullopt;
}

}  // namespace

void add_zip_crcs(RegularFile& file, std::vector<ArchiveEntry>& entries) {
    const std::optional<DirectoryPlace> place = directory_place(file);
    // The size is only what the archive claims, so it is bounded before memory is allocated for
    // it.
    if (!place || place->size > kLargestDirectory)
        return;
    std::vector<std::uint8_t> directory(std::size_t(place->size), 0);
    if (!file.read_at(place->offset, directory.data(), directory.size()))
        return;
    // Marks entries already given a CRC-32, so two records of equal name and size serve two
    // entries, in directory order.
    std::vector<bool> taken(entries.size(), false);
    for (std::size_t at = 0; at + kEntrySize <= directory.size();) {
        const std::uint8_t* record = &directory[at];
        if (le32(record) != kEntrySignature)
            return;
        const std::size_t name_length = le16(record + 28);
        const std::size_t extra_length = le16(record + 30);
        const std::size_t comment_length = le16(record + 32);
        const std::size_t length = kEntrySize + name_length + extra_length + comment_length;
        // Keeps the name and extra field read below inside the directory.
        if (at + length > directory.size())
            return;
        const std::string name(reinterpret_cast<const char*>(record + kEntrySize), name_length);
        std::optional<std::uint64_t> size = le32(record + 24);
        if (*size == 0xFFFFFFFF)
            size = zip64_size(record + kEntrySize + name_length, extra_length);
        // The first entry of that name and size not matched yet: names may repeat.
        for (std::size_t i = 0; size && i < entries.size(); ++i) {
            if (!taken[i] && entries[i].name == name && entries[i].size == size) {
                entries[i].crc32 = le32(record + 16);
                taken[i] = true;
                break;
            }
        }
        // The length is at least 46, so the walk always advances, even past a record that matched
        // no entry.
        at += length;
    }
}

}  // namespace kestrel
