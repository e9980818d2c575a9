#pragma once
// The fixed fields of a TorrentZip archive: a zip whose bytes follow from its entries' names
// and contents alone, so that the same files always give the same archive (the form ROM
// managers such as RomVault, igir and trrntzip write and share). Below 4 GiB and 65,535
// entries it needs no Zip64 record, and a cartridge image is far smaller.

#include <cstdint>
#include <string>

namespace kestrel::torrentzip {

constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
constexpr std::uint32_t kEndSignature = 0x06054b50;
constexpr std::size_t kLocalHeaderSize = 30;
constexpr std::size_t kCentralHeaderSize = 46;
constexpr std::size_t kEndSize = 22;

constexpr std::uint16_t kVersionMadeBy = 0;  // MS-DOS
constexpr std::uint16_t kVersionNeeded = 20;
constexpr std::uint16_t kFlags = 2;              // deflated at maximum compression
constexpr std::uint16_t kUtf8NameFlag = 0x0800;  // added for a name beyond ASCII
constexpr std::uint16_t kMethodDeflate = 8;
constexpr std::uint16_t kTime = 0xBC00;  // 23:32:00
constexpr std::uint16_t kDate = 0x2198;  // 1996-12-24, the first MAME release

// zlib's raw deflate at its best compression, as trrntzip calls it.
constexpr int kLevel = 9;
constexpr int kWindowBits = -15;
constexpr int kMemLevel = 8;

// The archive comment: this text and the CRC-32 of the central directory in eight upper-case
// hexadecimal digits. A program that changes the archive without knowing the rules leaves a
// comment that no longer fits.
constexpr char kCommentPrefix[] = "TORRENTZIPPED-";
constexpr std::size_t kCommentSize = sizeof kCommentPrefix - 1 + 8;

// The largest entry or archive without Zip64 fields.
constexpr std::uint64_t kLargest = 0xFFFFFFFEu;

// The key entries are sorted by: the name with ASCII letters in lower case.
std::string sort_key(const std::string& name);

// The general-purpose flags of an entry named `name`: kFlags, with kUtf8NameFlag for a name
// holding bytes beyond ASCII (taken as UTF-8).
std::uint16_t flags_for(const std::string& name);

}  // namespace kestrel::torrentzip
