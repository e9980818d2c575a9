#pragma once
// The fields of one ROM as a DAT reader finds them, before they are checked: both formats
// hand their ROMs to add_rom, so that they accept and refuse the same values.

#include <cstdint>
#include <optional>
#include <string>

#include "catalog/dat_file.h"

namespace kestrel {

struct DatRomText {
    std::string name;
    std::optional<std::string> size;        // absent: the ROM cannot be read
    std::optional<std::string> crc;         // likewise
    std::string md5, sha1, sha256, status;  // empty when absent
    std::string misspelt;                   // a key the reader found written wrongly, or empty
};

// Appends the ROM of `game` to dat.entries, or returns why it cannot be read: a key
// written wrongly, no size or no CRC-32 (quietly skipped, with nothing returned, when the
// ROM is a "baddump" or "nodump"), or a field with no valid value (size: decimal digits;
// crc: 1 to 8 hexadecimal digits, zero-padded on the left; md5: 32; sha1: 40; sha256:
// 64). A value quoted in the reason is cut short.
std::optional<std::string> add_rom(DatFile& dat, const std::string& game, const DatRomText& rom);

// Called before add_rom, with how many of the file's `size` bytes the reader has `taken`:
// when dat.entries is full, it grows to as many entries as the part read suggests the
// whole file holds (and a little more), not to twice what it held. The array then grows
// a few times while the file's start is read and seldom again; a doubling near the end
// would hold the old array and one twice its size at once.
void make_room_for_entry(DatFile& dat, std::uint64_t taken, std::uint64_t size);

}  // namespace kestrel
