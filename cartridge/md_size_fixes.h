#pragma once
// Mega Drive cartridges whose header states the wrong ROM size, and the size to dump.

#include <cstdint>
#include <optional>
#include <string_view>

#include "cartridge/md_header.h"

namespace kestrel {

struct MdSizeFix {
    std::string_view serial;    // the header's serial, trimmed
    std::uint32_t stated_size;  // what its ROM end says (end + 1)
    std::uint32_t real_size;    // what the cartridge holds
};

// Every known case, one row each (md_size_fixes.cpp says where each comes from).
extern const MdSizeFix kMdSizeFixes[];
extern const std::size_t kMdSizeFixCount;

// The ROM size to dump according to the header: its stated size, or the table's real size
// when a row names its serial and stated size. None when the header states no size.
std::optional<std::uint32_t> md_header_rom_size(const MdHeader& header);

}  // namespace kestrel
