// Fuzz target: kestrel-cli's --size and --drive values. Properties: a size is positive,
// within the console's address space, and named again by its decimal, KiB and MiB forms;
// a drive is a letter from D to Z, the text's own letter, named again in every spelling.

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "cli/drive_argument.h"
#include "cli/size_argument.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using kestrel::Console;
using kestrel::cli::parse_drive_argument;
using kestrel::cli::parse_size_argument;

void check_size(std::string_view text, Console console) {
    const std::optional<std::uint32_t> size = parse_size_argument(text, console);
    if (!size) {
        return;
    }
    KESTREL_FUZZ_CHECK(*size > 0);
    KESTREL_FUZZ_CHECK(*size <= kestrel::cli::console_address_space(console));
    KESTREL_FUZZ_CHECK(parse_size_argument(std::to_string(*size), console) == size);
    if (*size % 1024 == 0) {
        KESTREL_FUZZ_CHECK(parse_size_argument(std::to_string(*size / 1024) + "K", console) ==
                           size);
    }
    if (*size % (1024 * 1024) == 0) {
        KESTREL_FUZZ_CHECK(parse_size_argument(std::to_string(*size >> 20) + "M", console) == size);
    }
}

void check_drive(std::string_view text) {
    const std::optional<char> drive = parse_drive_argument(text);
    if (!drive) {
        return;
    }
    KESTREL_FUZZ_CHECK(*drive >= 'D' && *drive <= 'Z');
    KESTREL_FUZZ_CHECK(text.size() == 1 || (text.size() == 2 && text[1] == ':'));
    KESTREL_FUZZ_CHECK(std::toupper(static_cast<unsigned char>(text[0])) == *drive);
    const char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(*drive)));
    for (const std::string& spelling : {std::string(1, *drive), std::string(1, lower),
                                        std::string{*drive, ':'}, std::string{lower, ':'}}) {
        KESTREL_FUZZ_CHECK(parse_drive_argument(spelling) == drive);
    }
}

}  // namespace

// Input: the console (first byte), then the text given as the value.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const Console console = (data[0] & 1) ? Console::SMS : Console::MD;
    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    check_size(text, console);
    check_drive(text);
    return 0;
}
