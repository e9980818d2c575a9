#pragma once
// Header titles as text. Mega Drive titles are ASCII or, on Japanese cartridges, Shift-JIS
// (as Windows code page 932 reads it, so that both platforms agree, 0x5C included).

#include <optional>
#include <string>
#include <string_view>

namespace kestrel {

// The UTF-8 spelling of a header text's raw bytes, or none when they are not valid
// Shift-JIS (code_page_text.h).
std::optional<std::string> md_text_to_utf8(std::string_view raw);

// Whether the raw bytes are printable ASCII only, readable without conversion.
bool md_text_is_ascii(std::string_view raw);

}  // namespace kestrel
