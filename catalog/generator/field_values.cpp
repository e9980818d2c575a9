#include "catalog/generator/field_values.h"

#include <charconv>

namespace kestrel::catalog_gen {
namespace {

// from_chars alone would accept a valid prefix; the whole text must be the number.
std::optional<std::uint32_t> parse_whole(std::string_view digits, int base) {
    std::uint32_t value = 0;
    const char* end = digits.data() + digits.size();
    const auto [stop, error] = std::from_chars(digits.data(), end, value, base);
    if (digits.empty() || error != std::errc() || stop != end) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

std::optional<std::uint32_t> parse_decimal(std::string_view text) {
    return parse_whole(text, 10);
}

std::optional<std::uint32_t> parse_crc(std::string_view text) {
    if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) {
        return std::nullopt;
    }
    const std::string_view digits = text.substr(2);
    if (digits.size() > 8) {
        return std::nullopt;
    }
    return parse_whole(digits, 16);
}

}  // namespace kestrel::catalog_gen
