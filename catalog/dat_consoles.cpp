#include "catalog/dat_consoles.h"

#include <algorithm>
#include <cctype>
#include <initializer_list>
#include <optional>
#include <string>

namespace kestrel {
namespace {

std::string lower(std::string_view text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

bool mentions(const std::string& text, std::initializer_list<std::string_view> words) {
    return std::any_of(words.begin(), words.end(),
                       [&](std::string_view word) { return text.find(word) != std::string::npos; });
}

// The consoles a text names, or nothing when it names neither of ours.
std::optional<DatConsoles> named_consoles(std::string_view text) {
    const std::string low = lower(text);
    const bool md = mentions(low, {"mega drive", "mega-drive", "megadrive", "genesis"});
    const bool sms = mentions(low, {"master system", "mark iii"});
    if (md && sms) {
        return DatConsoles::Both;
    }
    if (md || sms) {
        return md ? DatConsoles::MD : DatConsoles::SMS;
    }
    if (mentions(low, {"game gear"})) {
        return DatConsoles::None;
    }
    return std::nullopt;
}

}  // namespace

DatConsoles dat_consoles(std::string_view header_name, std::string_view description,
                         std::string_view file_name) {
    std::string header(header_name);
    header.append("\n").append(description);
    if (auto from_header = named_consoles(header)) {
        return *from_header;
    }
    return named_consoles(file_name).value_or(DatConsoles::Both);
}

bool serves(DatConsoles consoles, Console console) {
    switch (consoles) {
        case DatConsoles::Both:
            return true;
        case DatConsoles::None:
            return false;
        case DatConsoles::MD:
            return console == Console::MD;
        case DatConsoles::SMS:
            return console == Console::SMS;
    }
    return false;
}

}  // namespace kestrel
