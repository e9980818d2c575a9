#pragma once
// The ROM size given on the command line: decimal bytes, or a whole number of KiB ("512K")
// or MiB ("4M").

#include <cstdint>
#include <optional>
#include <string_view>

#include "device/console.h"

namespace kestrel::cli {

// The largest ROM the console's cartridge address space holds: MD 16 MiB, SMS 4 MiB.
std::uint32_t console_address_space(Console console);

// The size `text` names, or none when it is not a whole positive number of bytes, KiB or
// MiB within the console's address space. Nothing else is accepted: no sign, space,
// fraction or other unit.
std::optional<std::uint32_t> parse_size_argument(std::string_view text, Console console);

}  // namespace kestrel::cli
