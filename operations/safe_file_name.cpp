#include "operations/safe_file_name.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <string_view>

namespace kestrel {
namespace {

// UTF-8 bytes of a name before its extension: room for the extension and the temporary
// file written beside the image within the file systems' 255.
constexpr std::size_t kMaxNameBytes = 120;

// The bytes of the UTF-8 character starting at `text[at]`; 1 for a stray byte.
std::size_t character_length(std::string_view text, std::size_t at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    return lead >= 0x80 && lead < 0xC0 ? 1 : std::min(length, text.size() - at);
}

// Control characters, C1 controls (U+0080 to U+009F, "\xC2\x80" to "\xC2\x9F") and what
// Windows refuses in a name.
bool refused(std::string_view character) {
    const auto first = static_cast<unsigned char>(character[0]);
    if (character.size() == 1)
        return first < 0x20 || first == 0x7F ||
               std::string_view("/\\:*?\"<>|").find(static_cast<char>(first)) !=
                   std::string_view::npos;
    const auto second = static_cast<unsigned char>(character[1]);
    return character.size() == 2 && first == 0xC2 && second >= 0x80 && second <= 0x9F;
}

bool blank_or_dot(char c) {
    return c == ' ' || c == '.';
}

std::string trimmed(const std::string& name) {
    std::size_t begin = 0;
    std::size_t end = name.size();
    while (begin < end && blank_or_dot(name[begin]))
        ++begin;
    while (end > begin && blank_or_dot(name[end - 1]))
        --end;
    return name.substr(begin, end - begin);
}

// Refused characters as blanks, runs of blanks as one, cut at whole characters.
std::string cleaned(const std::string& title) {
    std::string name;
    for (std::size_t at = 0; at < title.size();) {
        const std::size_t length = character_length(title, at);
        const std::string_view character(title.data() + at, length);
        at += length;
        const bool blank = refused(character) || (length == 1 && std::isspace(character[0]));
        if (blank) {
            if (!name.empty() && name.back() != ' ')
                name += ' ';
        } else if (name.size() + length <= kMaxNameBytes) {
            name += character;
        } else {
            break;
        }
    }
    return name;
}

bool is_windows_device(std::string stem) {
    while (!stem.empty() && stem.back() == ' ')
        stem.pop_back();
    for (char& c : stem)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (stem == "CON" || stem == "PRN" || stem == "AUX" || stem == "NUL")
        return true;
    return stem.size() == 4 && (stem.compare(0, 3, "COM") == 0 || stem.compare(0, 3, "LPT") == 0) &&
           stem[3] >= '1' && stem[3] <= '9';
}

}  // namespace

std::string safe_file_name(const std::string& title) {
    std::string name = trimmed(cleaned(trimmed(title)));
    const std::size_t dot = name.find('.');
    const std::string stem = name.substr(0, dot);
    if (is_windows_device(stem))
        name.insert(stem.size(), "_");
    return name;
}

}  // namespace kestrel
