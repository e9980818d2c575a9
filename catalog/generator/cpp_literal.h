#pragma once
// Rendering of byte strings as C++ string literals in plain ASCII source.

#include <string>
#include <string_view>

namespace kestrel::catalog_gen {

// `bytes` as a quoted C++ string literal: printable ASCII as itself (quote, backslash and
// question mark escaped), every other byte as a three-digit octal escape, which cannot run
// into the character after it.
std::string cpp_string_literal(std::string_view bytes);

}  // namespace kestrel::catalog_gen
