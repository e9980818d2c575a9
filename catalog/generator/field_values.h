#pragma once
// Parsing of the numeric fields of catalogue rows.

#include <cstdint>
#include <optional>
#include <string_view>

namespace kestrel::catalog_gen {

// A size such as "524288": decimal digits only, at most 4294967295.
std::optional<std::uint32_t> parse_decimal(std::string_view text);

// A checksum such as "0xac8c113e": "0x" or "0X" and one to eight hexadecimal digits.
std::optional<std::uint32_t> parse_crc(std::string_view text);

}  // namespace kestrel::catalog_gen
