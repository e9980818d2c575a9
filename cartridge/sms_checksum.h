#pragma once
// The Master System header's checksum: the 16-bit sum of the ROM's bytes over the ranges
// its size code names, the header's own 16 bytes left out.

#include <cstddef>
#include <cstdint>
#include <optional>

#include "cartridge/checksum_check.h"
#include "cartridge/sms_header.h"

namespace kestrel {

// The sum for `size_code` over the image, leaving out the 16 bytes at `header_offset`
// wherever they fall inside a range. The ranges: 0xA 0..0x1FEF, 0xB 0..0x3FEF,
// 0xC 0..0x7FEF, 0xD 0..0xBFEF; 0xE, 0xF, 0x0, 0x1 and 0x2: 0..0x7FEF and 0x8000 to the end
// of the size (64 KiB, 128 KiB, 256 KiB, 512 KiB, 1 MiB). None for a code without ranges
// or an image shorter than its last range.
std::optional<std::uint16_t> sms_checksum(const std::uint8_t* image, std::size_t size,
                                          std::uint8_t size_code, std::size_t header_offset);

ChecksumCheck check_sms_checksum(const std::uint8_t* image, std::size_t size,
                                 const SmsHeader& header);

}  // namespace kestrel
