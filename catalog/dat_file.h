#pragma once
// DAT files: lists of known-good dumps (game, ROM name, size, CRC-32, MD5, SHA-1, SHA-256) that
// users download and keep in their data folder. Two formats are read, told apart by
// content: Logiqx XML (first non-blank character '<') and the clrmamepro text format.
//
// A file that cannot be read whole (bad XML, unbalanced parentheses, an unterminated
// string, a size or CRC that is not a number) gives an error naming the file and the line,
// and no entries: a half-read DAT would silently miss dumps. An empty or blank file is an
// error too ("the file is empty"): it is what a failed download leaves behind. A ROM
// without a size or a CRC is skipped, since nothing can be matched against it.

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
};

struct DatFile {
    std::string path;  // as given, UTF-8
    std::string name, version, description;
    DatConsoles consoles = DatConsoles::Both;
    std::vector<DatEntry> entries;
};

struct DatError {
    std::string path;
    std::size_t line = 0;  // 1-based; 0 when the file itself cannot be read
    std::string what;
};

using DatParseResult = std::variant<DatFile, DatError>;

// Parses a DAT held in memory; `path` names it in the result and decides its consoles
// when the header does not. Never throws on bad input.
DatParseResult parse_dat(const char* text, std::size_t length, const std::string& path);

// Reads and parses the file at `path`.
DatParseResult read_dat_file(const std::filesystem::path& path);

}  // namespace kestrel
