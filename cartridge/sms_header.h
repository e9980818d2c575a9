#pragma once
// The Master System / Game Gear header: 16 bytes beginning "TMR SEGA" near the end of the
// first 8, 16 or 32 KiB of the ROM.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace kestrel {

enum class SmsRegion { SmsJapan, SmsExport, GgJapan, GgExport, GgInternational, Unknown };

struct SmsHeader {
    std::size_t offset = 0;                     // where the header starts in the image
    std::uint16_t checksum = 0;                 // +0x0A, little-endian
    std::optional<std::uint32_t> product_code;  // none when its BCD digits are not decimal
    std::uint8_t version = 0;                   // low nibble of +0x0E
    std::uint8_t region_code = 0;               // high nibble of +0x0F
    SmsRegion region = SmsRegion::Unknown;
    std::uint8_t size_code = 0;             // low nibble of +0x0F
    std::optional<std::uint32_t> rom_size;  // what the size code stands for, if anything
};

// The offsets where a header may sit, in the order they are tried.
inline constexpr std::size_t kSmsHeaderOffsets[] = {0x7FF0, 0x3FF0, 0x1FF0};

// The header of the ROM image `image` (`size` bytes from ROM address 0): the first of the
// offsets above holding "TMR SEGA" within the image, or none.
//
// The product code is the BCD digits at +0x0D (hundreds) and +0x0C (units) plus the high
// nibble of +0x0E counted in ten thousands, which may exceed 9 (0xA gives 10xxxx).
std::optional<SmsHeader> parse_sms_header(const std::uint8_t* image, std::size_t size);

// The ROM size a header size code stands for: 0xA 8 KiB, 0xB 16 KiB, 0xC 32 KiB, 0xD 48 KiB,
// 0xE 64 KiB, 0xF 128 KiB, 0x0 256 KiB, 0x1 512 KiB, 0x2 1 MiB; none for other codes.
std::optional<std::uint32_t> sms_size_code_bytes(std::uint8_t size_code);

}  // namespace kestrel
