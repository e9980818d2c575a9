#pragma once
// The built-in catalogue of known Mega Drive cartridges, keyed by the CRC-32 of a
// cartridge's first 8 KiB. Constant data generated from md_catalog.tsv at build time.

#include <cstddef>
#include <cstdint>
#include <optional>

namespace kestrel {

// One known cartridge. The texts are zero-terminated GBK bytes.
struct MdCatalogEntry {
    const char* title;
    const char* year;
    const char* publisher;
    const char* alt_title;
    std::uint32_t size;     // ROM size in bytes
    std::uint32_t key_crc;  // CRC-32 of cartridge bytes 0..8191
};

extern const MdCatalogEntry md_catalog[];
extern const std::size_t md_catalog_count;

// Index of the first entry whose key_crc equals key, or none.
std::optional<std::size_t> md_catalog_lookup(std::uint32_t key);

}  // namespace kestrel
