#pragma once
// The dumper's drive given on the command line: a letter from D to Z, either case, with or
// without the colon of its root ("e", "E:").

#include <optional>
#include <string_view>

namespace kestrel::cli {

// The upper-case drive letter `text` names, or none.
std::optional<char> parse_drive_argument(std::string_view text);

}  // namespace kestrel::cli
