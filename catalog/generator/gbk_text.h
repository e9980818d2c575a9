#pragma once
// UTF-8 checks and UTF-8 to GBK conversion of catalogue texts, through the C library's iconv.

#include <optional>
#include <string>
#include <string_view>

namespace kestrel::catalog_gen {

// True when `text` is well-formed UTF-8.
bool is_valid_utf8(std::string_view text);

// The GBK bytes of UTF-8 `text`, or none when some character has no GBK code (or the text is
// not UTF-8).
std::optional<std::string> utf8_to_gbk(std::string_view text);

}  // namespace kestrel::catalog_gen
