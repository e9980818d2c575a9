#include "catalog/dat_rom_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>

namespace kestrel {
namespace {

bool is_hex(std::string_view text, std::size_t digits) {
    return text.size() == digits && std::all_of(text.begin(), text.end(), [](unsigned char c) {
               return std::isxdigit(c) != 0;
           });
}

std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The whole text as a number in `base`, or nothing (a sign, a stray character, overflow).
template <typename Number>
std::optional<Number> number(std::string_view text, int base) {
    Number value{};
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

std::string quoted(const std::string& field, const std::string& value) {
    return field + " \"" + value + "\"";
}

}  // namespace

std::optional<std::string> add_rom(DatFile& dat, const std::string& game, const DatRomText& rom) {
    std::optional<std::uint64_t> size;
    if (rom.size && !(size = number<std::uint64_t>(*rom.size, 10))) {
        return quoted("size", *rom.size) + " is not a number";
    }
    if (rom.crc && !is_hex(*rom.crc, 8)) {
        return quoted("crc", *rom.crc) + " is not 8 hexadecimal digits";
    }
    if (!rom.md5.empty() && !is_hex(rom.md5, 32)) {
        return quoted("md5", rom.md5) + " is not 32 hexadecimal digits";
    }
    if (!rom.sha1.empty() && !is_hex(rom.sha1, 40)) {
        return quoted("sha1", rom.sha1) + " is not 40 hexadecimal digits";
    }
    if (!size || !rom.crc) {
        return std::nullopt;
    }
    const std::string status = lower(rom.status);
    DatEntry entry;
    entry.game = game;
    entry.rom = rom.name;
    entry.size = *size;
    entry.crc = *number<std::uint32_t>(*rom.crc, 16);
    entry.md5 = lower(rom.md5);
    entry.sha1 = lower(rom.sha1);
    entry.verifies = status != "baddump" && status != "nodump";
    dat.entries.push_back(std::move(entry));
    return std::nullopt;
}

}  // namespace kestrel
