#pragma once
// The two DAT readers behind parse_dat, which picks one by the file's first character.
// Each fills the header and the entries; parse_dat decides the consoles.

#include <cstddef>
#include <string>

#include "catalog/dat_file.h"

namespace kestrel {

DatParseResult parse_xml_dat(const char* text, std::size_t length, const std::string& path);
// The same, parsing `text` in place (which changes it) so that the file is held once.
DatParseResult parse_xml_dat_in_place(std::string& text, const std::string& path);
DatParseResult parse_text_dat(const char* text, std::size_t length, const std::string& path);

}  // namespace kestrel
