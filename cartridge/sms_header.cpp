#include "cartridge/sms_header.h"

#include <cstring>

#include "cartridge/byte_fields.h"

namespace kestrel {
namespace {

constexpr char kSignature[] = "TMR SEGA";
constexpr std::size_t kHeaderBytes = 16;

std::optional<std::uint32_t> bcd_pair(std::uint8_t byte) {
    const int high = byte >> 4;
    const int low = byte & 0xF;
    if (high > 9 || low > 9) {
        return std::nullopt;
    }
    return static_cast<std::uint32_t>(high * 10 + low);
}

SmsRegion region_of(std::uint8_t code) {
    switch (code) {
        case 3:
            return SmsRegion::SmsJapan;
        case 4:
            return SmsRegion::SmsExport;
        case 5:
            return SmsRegion::GgJapan;
        case 6:
            return SmsRegion::GgExport;
        case 7:
            return SmsRegion::GgInternational;
        default:
            return SmsRegion::Unknown;
    }
}

}  // namespace

std::optional<std::uint32_t> sms_size_code_bytes(std::uint8_t size_code) {
    switch (size_code) {
        case 0xA:
            return 8u << 10;
        case 0xB:
            return 16u << 10;
        case 0xC:
            return 32u << 10;
        case 0xD:
            return 48u << 10;
        case 0xE:
            return 64u << 10;
        case 0xF:
            return 128u << 10;
        case 0x0:
            return 256u << 10;
        case 0x1:
            return 512u << 10;
        case 0x2:
            return 1u << 20;
        default:
            return std::nullopt;
    }
}

std::optional<SmsHeader> parse_sms_header(const std::uint8_t* image, std::size_t size) {
    if (image == nullptr) {
        return std::nullopt;
    }
    for (std::size_t offset : kSmsHeaderOffsets) {
        if (offset + kHeaderBytes > size ||
            std::memcmp(image + offset, kSignature, sizeof kSignature - 1) != 0) {
            continue;
        }
        const std::uint8_t* header = image + offset;
        SmsHeader parsed;
        parsed.offset = offset;
        parsed.checksum = cartridge_bytes::le16(header + 0x0A);
        const auto units = bcd_pair(header[0x0C]);
        const auto hundreds = bcd_pair(header[0x0D]);
        if (units && hundreds) {
            parsed.product_code = (header[0x0E] >> 4) * 10000u + *hundreds * 100 + *units;
        }
        parsed.version = header[0x0E] & 0xF;
        parsed.region_code = header[0x0F] >> 4;
        parsed.region = region_of(parsed.region_code);
        parsed.size_code = header[0x0F] & 0xF;
        parsed.rom_size = sms_size_code_bytes(parsed.size_code);
        return parsed;
    }
    return std::nullopt;
}

}  // namespace kestrel
