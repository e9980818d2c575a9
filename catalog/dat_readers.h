#pragma once
// The two DAT readers behind parse_dat and read_dat_file, which pick one by the file's
// first character. Each fills the header and the entries; the callers decide the consoles.

#include <cstddef>
#include <string>

#include "catalog/dat_bytes.h"
#include "catalog/dat_file.h"

namespace kestrel {

// parse_dat and read_dat_file: the byte order mark and the blanks before the first
// character skipped, the reader picked by that character, the consoles decided; a source
// that fails is an error (line 0) whatever was read before.
DatParseResult read_dat(DatSource& source, const std::string& path);

// Each reads the rest of `bytes`, whose first line is line `line` of the file.
DatParseResult read_xml_dat(DatBytes& bytes, std::size_t line, const std::string& path);
DatParseResult read_text_dat(DatBytes& bytes, std::size_t line, const std::string& path);

// The same over a text in memory, from its line 1.
DatParseResult parse_xml_dat(const char* text, std::size_t length, const std::string& path);
DatParseResult parse_text_dat(const char* text, std::size_t length, const std::string& path);

// The pieces a text in memory is read in, as a file's are.
inline constexpr std::size_t kDatTextPiece = 64 * 1024;

}  // namespace kestrel
