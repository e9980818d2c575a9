#pragma once
// The fields of one ROM as a DAT reader finds them, before they are checked: both formats
// hand their ROMs to add_rom, so that they accept and refuse the same values.

#include <optional>
#include <string>

#include "catalog/dat_file.h"

namespace kestrel {

struct DatRomText {
    std::string name;
    std::optional<std::string> size;  // absent: the ROM is skipped
    std::optional<std::string> crc;   // likewise
    std::string md5, sha1, status;    // empty when absent
};

// Appends the ROM of `game` to dat.entries. Returns what is wrong when a field that is
// given holds no valid value (size: decimal digits; crc: 8 hexadecimal digits; md5: 32;
// sha1: 40), and nothing otherwise, also when the ROM is skipped for lack of size or crc.
std::optional<std::string> add_rom(DatFile& dat, const std::string& game, const DatRomText& rom);

}  // namespace kestrel
