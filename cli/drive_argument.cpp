#include "cli/drive_argument.h"

namespace kestrel::cli {

std::optional<char> parse_drive_argument(std::string_view text) {
    if (text.size() == 2 && text[1] == ':')
        text.remove_suffix(1);
    if (text.size() != 1)
        return std::nullopt;
    char letter = text[0];
    if (letter >= 'a' && letter <= 'z')
        letter = static_cast<char>(letter - 'a' + 'A');
    // A, B and C are never a dumper: the search for one starts at D as well.
    if (letter < 'D' || letter > 'Z')
        return std::nullopt;
    return letter;
}

}  // namespace kestrel::cli
