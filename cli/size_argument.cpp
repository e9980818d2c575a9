#include "cli/size_argument.h"

namespace kestrel::cli {
namespace {

constexpr std::uint64_t kKiB = 1024;
constexpr std::uint64_t kMiB = 1024 * 1024;

// The unit a trailing letter stands for; 1 for a plain number.
std::optional<std::uint64_t> unit_of(std::string_view& text) {
    if (text.empty())
        return std::nullopt;
    switch (text.back()) {
        case 'K':
        case 'k':
            text.remove_suffix(1);
            return kKiB;
        case 'M':
        case 'm':
            text.remove_suffix(1);
            return kMiB;
        default:
            return 1;
    }
}

}  // namespace

std::uint32_t console_address_space(Console console) {
    return console == Console::MD ? 16 * kMiB : 4 * kMiB;
}

std::optional<std::uint32_t> parse_size_argument(std::string_view text, Console console) {
    const std::optional<std::uint64_t> unit = unit_of(text);
    if (!unit || text.empty())
        return std::nullopt;
    const std::uint64_t limit = console_address_space(console);
    std::uint64_t count = 0;
    for (char digit : text) {
        if (digit < '0' || digit > '9')
            return std::nullopt;
        count = count * 10 + static_cast<std::uint64_t>(digit - '0');
        // Stopping here keeps the product below from overflowing on long digit strings.
        if (count > limit)
            return std::nullopt;
    }
    const std::uint64_t bytes = count * *unit;
    if (bytes == 0 || bytes > limit)
        return std::nullopt;
    return static_cast<std::uint32_t>(bytes);
}

}  // namespace kestrel::cli
