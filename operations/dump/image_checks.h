#pragma once
// What can vouch for a dumped image before it is kept: the cartridge's internal checksum and,
// for SMS, the image CRC-32 of the catalogue entry its key window matches.

#include <cstdint>
#include <optional>

#include "catalog/dat_library.h"
#include "device/console.h"
#include "operations/cartridge_header_events.h"
#include "operations/verification_events.h"

namespace kestrel {

struct ImageChecks {
    ChecksumChecked checksum;
    std::optional<CatalogImageChecked> catalog;  // SMS, when the key window is known
};

// Checks the image of `size` bytes whose CRC-32 is `crc`.
ImageChecks check_image(Console console, const std::uint8_t* image, std::uint32_t size,
                        std::uint32_t crc);

// The strongest source that vouches for the image without reading it again: a DAT entry that
// verifies it, else the catalogue's CRC-32 or the header's checksum, unless a DAT entry's
// stronger hash showed the image is not what its CRC-32 claims.
DumpWitness witness_of(const ImageChecks& checks, const DatLookup& dat);

}  // namespace kestrel
