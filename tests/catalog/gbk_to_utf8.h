#pragma once
// Decodes GBK catalogue texts for comparison with their UTF-8 spelling.

#include <optional>
#include <string>

namespace kestrel::test {

// The UTF-8 spelling of zero-terminated GBK `text`, or none when it is not valid GBK.
std::optional<std::string> gbk_to_utf8(const char* text);

}  // namespace kestrel::test
