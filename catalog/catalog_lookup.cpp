#include "catalog/md_catalog.h"
#include "catalog/sms_catalog.h"

namespace kestrel {
namespace {

// Linear scan in index order: for a key carried by several entries the first one wins.
template <typename Entry>
std::optional<std::size_t> first_with_key(const Entry* entries, std::size_t count,
                                          std::uint32_t key) {
    for (std::size_t index = 0; index < count; ++index) {
        if (entries[index].key_crc == key) {
            return index;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::size_t> md_catalog_lookup(std::uint32_t key) {
    return first_with_key(md_catalog, md_catalog_count, key);
}

std::optional<std::size_t> sms_catalog_lookup(std::uint32_t key) {
    return first_with_key(sms_catalog, sms_catalog_count, key);
}

}  // namespace kestrel
