#pragma once
// What can vouch for a dumped image before it is kept: the cartridge's internal checksum and,
// for SMS, the image CRC-32 of the catalogue entry its key window matches.

#include <cstdint>
#include <optional>

#include "device/console.h"
#include "operations/cartridge_header_events.h"

namespace kestrel {

struct ImageChecks {
    ChecksumChecked checksum;
    std::optional<CatalogImageChecked> catalog;  // SMS, when the key window is known
};

// Checks the image of `size` bytes whose CRC-32 is `crc`.
ImageChecks check_image(Console console, const std::uint8_t* image, std::uint32_t size,
                        std::uint32_t crc);

}  // namespace kestrel
