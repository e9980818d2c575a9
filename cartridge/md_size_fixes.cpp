#include "cartridge/md_size_fixes.h"

#include <iterator>

namespace kestrel {

namespace {
constexpr std::uint32_t kMiB = 1u << 20;
}

// Only rows whose serial and sizes are certain: a wrong row would cut a dump short.
const MdSizeFix kMdSizeFixes[] = {
    // The 5 MiB fighting game with the bank-switching chip: the header covers only the
    // 4 MiB the console sees at once. Japanese release.
    {"GM T-12043 -00", 4 * kMiB, 5 * kMiB},
    // The same game, American and European release.
    {"GM T-12056 -00", 4 * kMiB, 5 * kMiB},
    // The same game, later American print with a new serial.
    {"GM MK-12056-00", 4 * kMiB, 5 * kMiB},
};
const std::size_t kMdSizeFixCount = std::size(kMdSizeFixes);

std::optional<std::uint32_t> md_header_rom_size(const MdHeader& header) {
    if (!header.rom_size) {
        return std::nullopt;
    }
    for (std::size_t i = 0; i < kMdSizeFixCount; ++i) {
        const MdSizeFix& fix = kMdSizeFixes[i];
        if (fix.serial == header.serial && fix.stated_size == *header.rom_size) {
            return fix.real_size;
        }
    }
    return header.rom_size;
}

}  // namespace kestrel
