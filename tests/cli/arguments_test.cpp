// The sizes and drive letters the command line accepts, and everything it must refuse.

#include <gtest/gtest.h>

#include "cli/drive_argument.h"
#include "cli/size_argument.h"

namespace kestrel::cli {
namespace {

TEST(SizeArgument, AcceptsBytesKibAndMibWithinTheConsole) {
    // The limits are 16 MiB for MD and 4 MiB for SMS, both still accepted. The overflow cases
    // would pass if the arithmetic wrapped: 4294967297 is 2^32 + 1 and would become 1, and
    // 18446744073709551617M is 2^64 + 1 and would become 1M. 4194304K is 2^32 bytes, which 32 bits
    // hold as 0, so the product has to be checked as well as the digits.
    const struct {
        const char* text;
        Console console;
        std::optional<std::uint32_t> size;
    } cases[] = {
        {"1", Console::MD, 1},
        {"524288", Console::MD, 524288},
        {"0524288", Console::MD, 524288},
        {"512K", Console::MD, 524288},
        {"512k", Console::SMS, 524288},
        {"4M", Console::SMS, 4194304},
        {"4m", Console::MD, 4194304},
        {"16M", Console::MD, 16777216},
        {"16384K", Console::MD, 16777216},
        {"16777216", Console::MD, 16777216},
        {"4194304", Console::SMS, 4194304},
        // Beyond the console's address space.
        {"16777217", Console::MD, std::nullopt},
        {"16385K", Console::MD, std::nullopt},
        {"17M", Console::MD, std::nullopt},
        {"5M", Console::SMS, std::nullopt},
        {"4097K", Console::SMS, std::nullopt},
        {"4194305", Console::SMS, std::nullopt},
        // Zero, signs, overflow of 32 and 64 bits.
        {"0", Console::MD, std::nullopt},
        {"0K", Console::MD, std::nullopt},
        {"000", Console::MD, std::nullopt},
        {"-1", Console::MD, std::nullopt},
        {"+1", Console::MD, std::nullopt},
        {"4294967296", Console::MD, std::nullopt},
        {"4294967297", Console::MD, std::nullopt},
        {"4194304K", Console::MD, std::nullopt},
        {"99999999999999999999999", Console::MD, std::nullopt},
        {"18446744073709551617M", Console::MD, std::nullopt},
        // Garbage, spaces, other units, fractions.
        {"", Console::MD, std::nullopt},
        {"K", Console::MD, std::nullopt},
        {"M", Console::MD, std::nullopt},
        {"auto", Console::MD, std::nullopt},
        {" 512", Console::MD, std::nullopt},
        {"512 ", Console::MD, std::nullopt},
        {"512 K", Console::MD, std::nullopt},
        {"512KB", Console::MD, std::nullopt},
        {"512KK", Console::MD, std::nullopt},
        {"1G", Console::MD, std::nullopt},
        {"1.5M", Console::MD, std::nullopt},
        {"0x1000", Console::MD, std::nullopt},
        {"12a", Console::MD, std::nullopt},
    };
    for (const auto& c : cases) {
        // The quotes make the empty text and the cases with a space at either end visible in a
        // failure.
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(parse_size_argument(c.text, c.console), c.size);
    }
}

// The view is four bytes long: '1', '2', zero and '4'. A parser that treated it as a
// zero-terminated string would see 12 and accept it. The literal is in two parts because "\04"
// would be read as a single octal escape.
TEST(SizeArgument, StopsAtTheFirstByteOfItsView) {
    // A digit string with a zero byte inside is not a number.
    EXPECT_EQ(parse_size_argument(std::string_view("12\0"
                                                   "4",
                                                   4),
                                  Console::MD),
              std::nullopt);
}

TEST(DriveArgument, OneLetterFromDToZInEitherCase) {
    // One letter with at most one colon, given back as a capital without it. A, B and C are
    // outside the range. '[' is the character after 'Z' and '`' the one before 'a', so they catch
    // a comparison that is off by one or a change of case made before the range check.
    const struct {
        const char* text;
        std::optional<char> letter;
    } cases[] = {
        {"D", 'D'},           {"d", 'D'},
        {"Z", 'Z'},           {"z:", 'Z'},
        {"E:", 'E'},          {"e:", 'E'},
        {"A", std::nullopt},  {"c", std::nullopt},
        {"C:", std::nullopt}, {"", std::nullopt},
        {":", std::nullopt},  {"E::", std::nullopt},
        {"EF", std::nullopt}, {"E:\\", std::nullopt},
        {"1", std::nullopt},  {"[", std::nullopt},
        {"`", std::nullopt},  {" E", std::nullopt},
        {"E ", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("\"") + c.text + "\"");
        EXPECT_EQ(parse_drive_argument(c.text), c.letter);
    }
}

}  // namespace
}  // namespace kestrel::cli
