#pragma once
// The built-in catalogue of known Master System cartridges, keyed by the CRC-32 of the
// 8 KiB window at 0x4000 after the paging reset. Constant data generated from
// sms_catalog.tsv at build time.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace kestrel {

// One known cartridge.
struct SmsCatalogEntry {
    const char* name;
    std::uint32_t size;       // ROM size in bytes
    std::uint32_t key_crc;    // CRC-32 of the key window
    std::uint32_t image_crc;  // CRC-32 of the whole ROM image
};

extern const SmsCatalogEntry sms_catalog[];
extern const std::size_t sms_catalog_count;

// Index of the first entry whose key_crc equals key, or none.
std::optional<std::size_t> sms_catalog_lookup(std::uint32_t key);

}  // namespace kestrel
