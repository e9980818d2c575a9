#include "cartridge/sms_checksum.h"

namespace kestrel {
namespace {

struct Range {
    std::size_t begin;
    std::size_t end;  // one past the last byte
};

constexpr std::size_t kHeaderBytes = 16;
constexpr Range kFirst32K{0, 0x7FF0};

}  // namespace

std::optional<std::uint16_t> sms_checksum(const std::uint8_t* image, std::size_t size,
                                          std::uint8_t size_code, std::size_t header_offset) {
    Range ranges[2];
    std::size_t count = 1;
    switch (size_code) {
        case 0xA:
            ranges[0] = {0, 0x1FF0};
            break;
        case 0xB:
            ranges[0] = {0, 0x3FF0};
            break;
        case 0xC:
            ranges[0] = kFirst32K;
            break;
        case 0xD:
            ranges[0] = {0, 0xBFF0};
            break;
        case 0xE:
        case 0xF:
        case 0x0:
        case 0x1:
        case 0x2:
            ranges[0] = kFirst32K;
            ranges[1] = {0x8000, *sms_size_code_bytes(size_code)};
            count = 2;
            break;
        default:
            return std::nullopt;
    }
    if (image == nullptr || ranges[count - 1].end > size) {
        return std::nullopt;
    }
    std::uint32_t sum = 0;
    for (std::size_t r = 0; r < count; ++r) {
        for (std::size_t at = ranges[r].begin; at < ranges[r].end; ++at) {
            if (at >= header_offset && at < header_offset + kHeaderBytes) {
                continue;
            }
            sum += image[at];
        }
    }
    return static_cast<std::uint16_t>(sum);
}

ChecksumCheck check_sms_checksum(const std::uint8_t* image, std::size_t size,
                                 const SmsHeader& header) {
    const auto sum = sms_checksum(image, size, header.size_code, header.offset);
    if (!sum) {
        return ChecksumCheck::CannotCheck;
    }
    return *sum == header.checksum ? ChecksumCheck::Matches : ChecksumCheck::Differs;
}

}  // namespace kestrel
