#include "catalog/dat_rom_text.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <string_view>

namespace kestrel {
namespace {

// How much of a bad value a reason quotes: enough to find it, never a whole huge line.
constexpr std::size_t kQuotedLength = 40;

bool is_hex(std::string_view text, std::size_t min_digits, std::size_t max_digits) {
    return text.size() >= min_digits && text.size() <= max_digits &&
           std::all_of(text.begin(), text.end(),
                       [](unsigned char c) { return std::isxdigit(c) != 0; });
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
    if (value.size() <= kQuotedLength) {
        return field + " \"" + value + "\"";
    }
    return field + " \"" + value.substr(0, kQuotedLength) + "...\" (" +
           std::to_string(value.size()) + " characters)";
}

// What is wrong with a digest that is given, or nothing.
std::optional<std::string> digest_fault(const char* field, const std::string& value,
                                        std::size_t digits) {
    if (value.empty() || is_hex(value, digits, digits)) {
        return std::nullopt;
    }
    return quoted(field, value) + " is not " + std::to_string(digits) + " hexadecimal digits";
}

std::string rom_named(const DatRomText& rom) {
    return rom.name.empty() ? std::string("a ROM") : quoted("ROM", rom.name);
}

}  // namespace

std::optional<std::string> add_rom(DatFile& dat, const std::string& game, const DatRomText& rom) {
    if (!rom.misspelt.empty()) {
        return rom_named(rom) + ": " + rom.misspelt;
    }
    std::optional<std::uint64_t> size;
    if (rom.size && !(size = number<std::uint64_t>(*rom.size, 10))) {
        return quoted("size", *rom.size) + " is not a number";
    }
    if (rom.crc && !is_hex(*rom.crc, 1, 8)) {
        return quoted("crc", *rom.crc) + " is not 1 to 8 hexadecimal digits";
    }
    for (auto fault : {digest_fault("md5", rom.md5, 32), digest_fault("sha1", rom.sha1, 40),
                       digest_fault("sha256", rom.sha256, 64)}) {
        if (fault) {
            return fault;
        }
    }
    const std::string status = lower(rom.status);
    const bool verifies = status != "baddump" && status != "nodump";
    if (!size || !rom.crc) {
        if (!verifies) {
            return std::nullopt;
        }
        return rom_named(rom) + " has no " + (size ? "crc" : "size");
    }
    DatEntry entry;
    entry.game = game;
    entry.rom = rom.name;
    entry.size = *size;
    entry.crc = *number<std::uint32_t>(*rom.crc, 16);
    entry.md5 = lower(rom.md5);
    entry.sha1 = lower(rom.sha1);
    entry.sha256 = lower(rom.sha256);
    entry.verifies = verifies;
    dat.entries.push_back(std::move(entry));
    return std::nullopt;
}

void make_room_for_entry(DatFile& dat, std::uint64_t taken, std::uint64_t size) {
    std::vector<DatEntry>& entries = dat.entries;
    if (entries.size() < entries.capacity()) {
        return;
    }
    const std::size_t held = entries.size();
    std::size_t room = held + held / 8 + 16;
    // Once a few entries show how many bytes one takes; a file no larger than
    // kMaxDatFileBytes keeps the figure small.
    if (held >= 32 && taken > 0 && size > taken) {
        const double expected =
            static_cast<double>(held) * static_cast<double>(size) / static_cast<double>(taken);
        room = std::max(room, static_cast<std::size_t>(expected * 1.05) + 16);
    }
    entries.reserve(room);
}

}  // namespace kestrel
