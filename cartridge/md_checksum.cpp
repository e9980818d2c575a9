#include "cartridge/md_checksum.h"

namespace kestrel {

namespace {
constexpr std::size_t kSummedFrom = 0x200;
}

std::uint16_t md_checksum(const std::uint8_t* image, std::size_t size) {
    std::uint32_t sum = 0;
    std::size_t at = kSummedFrom;
    for (; at + 1 < size; at += 2) {
        sum += static_cast<std::uint32_t>(image[at] << 8 | image[at + 1]);
    }
    if (at < size) {
        sum += static_cast<std::uint32_t>(image[at] << 8);
    }
    return static_cast<std::uint16_t>(sum);
}

ChecksumCheck check_md_checksum(const std::uint8_t* image, std::size_t size,
                                const MdHeader& header) {
    if (size <= kSummedFrom) {
        return ChecksumCheck::CannotCheck;
    }
    return md_checksum(image, size) == header.checksum ? ChecksumCheck::Matches
                                                       : ChecksumCheck::Differs;
}

}  // namespace kestrel
