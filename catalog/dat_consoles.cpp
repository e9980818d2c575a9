#include "catalog/dat_consoles.h"

#include <algorithm>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <string>

namespace kestrel {
namespace {

// Names of systems, written in lower case: ASCII names are sequences of whole words (a
// word is a run of ASCII letters and digits), so that "nes" is not found in "genesis";
// names in other scripts are found anywhere in the text.
constexpr std::string_view kMegaDriveNames[] = {"mega drive", "megadrive", "genesis",
                                                "メガドライブ"};
constexpr std::string_view kMasterSystemNames[] = {"master system", "mark iii", "マスターシステム",
                                                   "マークiii"};
constexpr std::string_view kOtherSystemNames[] = {"nes",
                                                  "famicom",
                                                  "nintendo",
                                                  "game boy",
                                                  "gameboy",
                                                  "snes",
                                                  "game gear",
                                                  "gamegear",
                                                  "32x",
                                                  "sg 1000",
                                                  "sg1000",
                                                  "sc 3000",
                                                  "sc3000",
                                                  "pico",
                                                  "mega cd",
                                                  "megacd",
                                                  "sega cd",
                                                  "segacd",
                                                  "saturn",
                                                  "dreamcast",
                                                  "playstation",
                                                  "psx",
                                                  "mame",
                                                  "arcade",
                                                  "pc engine",
                                                  "turbografx",
                                                  "neo geo",
                                                  "neogeo",
                                                  "atari",
                                                  "msx",
                                                  "colecovision",
                                                  "amiga",
                                                  "commodore",
                                                  "zx spectrum",
                                                  "ゲームギア",
                                                  "ファミコン",
                                                  "ファミリーコンピュータ",
                                                  "メガcd",
                                                  "スーパー32x",
                                                  "プレイステーション",
                                                  "セガサターン"};

bool is_word_byte(unsigned char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

std::string lower_ascii(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return out;
}

// The ASCII words of a lower-case text, each run of other characters as one blank.
std::string ascii_words(const std::string& low) {
    std::string words = " ";
    for (const char c : low) {
        if (is_word_byte(static_cast<unsigned char>(c))) {
            words += c;
        } else if (words.back() != ' ') {
            words += ' ';
        }
    }
    if (words.back() != ' ') {
        words += ' ';
    }
    return words;
}

template <std::size_t Count>
bool names_any(const std::string& low, const std::string& words,
               const std::string_view (&names)[Count]) {
    return std::any_of(std::begin(names), std::end(names), [&](std::string_view name) {
        const bool ascii = std::all_of(name.begin(), name.end(),
                                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (!ascii) {
            return low.find(name) != std::string::npos;
        }
        return words.find(" " + std::string(name) + " ") != std::string::npos;
    });
}

struct Named {
    bool other = false, md = false, sms = false;
};

Named named_in(std::string_view text) {
    const std::string low = lower_ascii(text);
    const std::string words = ascii_words(low);
    return Named{names_any(low, words, kOtherSystemNames), names_any(low, words, kMegaDriveNames),
                 names_any(low, words, kMasterSystemNames)};
}

// The consoles that texts name together, or nothing when they name no system at all.
std::optional<DatConsoles> named_consoles(std::initializer_list<std::string_view> texts) {
    Named all;
    for (std::string_view text : texts) {
        const Named named = named_in(text);
        all.other = all.other || named.other;
        all.md = all.md || named.md;
        all.sms = all.sms || named.sms;
    }
    if (all.other) {
        return DatConsoles::None;
    }
    if (all.md && all.sms) {
        return DatConsoles::Both;
    }
    if (all.md || all.sms) {
        return all.md ? DatConsoles::MD : DatConsoles::SMS;
    }
    return std::nullopt;
}

}  // namespace

DatConsoles dat_consoles(std::string_view header_name, std::string_view description,
                         std::string_view file_name) {
    if (auto from_header = named_consoles({header_name, description})) {
        return *from_header;
    }
    return named_consoles({file_name}).value_or(DatConsoles::Both);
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
