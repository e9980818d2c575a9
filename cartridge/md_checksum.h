#pragma once
// The Mega Drive header's checksum: the 16-bit sum of the ROM's big-endian words after
// the header.

#include <cstddef>
#include <cstdint>

#include "cartridge/checksum_check.h"
#include "cartridge/md_header.h"

namespace kestrel {

// The sum of the big-endian 16-bit words from 0x200 to the end of the image, modulo
// 0x10000; an odd last byte is the high byte of a word whose low byte is 0. 0 for an image
// of at most 0x200 bytes.
std::uint16_t md_checksum(const std::uint8_t* image, std::size_t size);

// The header's checksum against the image's; CannotCheck when the image ends before 0x200.
ChecksumCheck check_md_checksum(const std::uint8_t* image, std::size_t size,
                                const MdHeader& header);

}  // namespace kestrel
