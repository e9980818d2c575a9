#pragma once
// The MD catalogue keeps its texts as GBK bytes; a terminal and JSON want UTF-8.

#include <string>

namespace kestrel::cli {

// The UTF-8 spelling of zero-terminated GBK `text`. Should the text not be valid GBK, each
// byte outside ASCII shows as '?', so that the result is always valid UTF-8.
std::string gbk_to_utf8(const char* text);

// `text` with every byte outside ASCII replaced by '?'.
std::string ascii_only(const char* text);

}  // namespace kestrel::cli
