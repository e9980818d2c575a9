#pragma once
// DAT files: lists of known-good dumps (game, ROM name, size, CRC-32, MD5, SHA-1,
// SHA-256) that users download and keep in their data folder. Two formats are read, told
// apart by content: Logiqx XML (first non-blank character '<') and the clrmamepro text
// format. A UTF-8 byte order mark before either is skipped.
//
// A file whose structure cannot be read (bad XML, unbalanced parentheses, an unterminated
// string) gives an error naming the file and the line, and no entries. An empty or blank
// file is an error too ("the file is empty"): it is what a failed download leaves behind.
// A ROM that cannot be read (a size or a hash that is not one, no size or no CRC-32, a key
// written in another case or as `key=value`) is left out, counted and named with its line
// in `unread`: the rest of the DAT still verifies, and nothing is dropped without a word.
// A ROM marked "baddump" or "nodump" that lacks a size or a CRC-32 is left out quietly:
// it could never verify a dump anyway.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "catalog/dat_consoles.h"

namespace kestrel {

// One ROM of one game.
struct DatEntry {
    std::string game;
    std::string rom;
    std::uint64_t size = 0;  // bytes
    std::uint32_t crc = 0;   // CRC-32
    std::string md5;         // lower-case hexadecimal, empty when the DAT gives none
    std::string sha1;        // likewise
    std::string sha256;      // likewise
    bool verifies = true;    // false for "baddump" and "nodump": never confirms a dump
    std::string serial;      // the product code(s) as the DAT writes them, empty when none
};

// A ROM of the file that could not be read.
struct DatUnread {
    std::size_t line = 0;  // 1-based
    std::string what;      // why, quoting the value (cut short when long)
};

struct DatFile {
    std::string path;  // as given, UTF-8
    std::string name, version, description;
    DatConsoles consoles = DatConsoles::Both;
    std::vector<DatEntry> entries;
    std::size_t unread_count = 0;   // ROMs that could not be read
    std::vector<DatUnread> unread;  // the first kDatUnreadKept of them, in file order
};

inline constexpr std::size_t kDatUnreadKept = 20;

// Records a ROM that could not be read: counted always, kept among the first few.
void add_unread(DatFile& dat, std::size_t line, std::string what);

// Whether any entry could ever verify a dump: one with a size and a CRC-32 that is not
// marked "baddump" or "nodump". A DAT of metadata only verifies nothing.
bool verifies_anything(const DatFile& dat);

// The largest DAT file read: real ones for these consoles are a few MiB.
inline constexpr std::uintmax_t kMaxDatFileBytes = 64u << 20;

struct DatError {
    std::string path;
    std::size_t line = 0;  // 1-based; 0 when the file itself cannot be read
    std::string what;
};

using DatParseResult = std::variant<DatFile, DatError>;

// Parses a DAT held in memory; `path` names it in the result and decides its consoles
// when the header does not. Never throws on bad input.
DatParseResult parse_dat(const char* text, std::size_t length, const std::string& path);

// Reads and parses the file at `path` a piece at a time, never holding it whole. A folder,
// a FIFO, a device or any other file that is not a regular one, and a file larger than
// kMaxDatFileBytes, is refused (line 0) with the reason before anything is read from it,
// as found on the opened file (dat_file_source.h); so is a file that cannot be read to
// its end.
DatParseResult read_dat_file(const std::filesystem::path& path);

}  // namespace kestrel
