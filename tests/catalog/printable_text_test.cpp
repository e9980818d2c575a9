// Text from a file made fit for a terminal or the window: each input and what is shown.

#include "catalog/printable_text.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrel {
namespace {

TEST(PrintableText, EscapesControlsAndStrayBytesAndKeepsValidUtf8) {
    // "31m" is a literal of its own because a hex escape takes every hex digit that follows:
    // "\x9B31" would be one number. The text with a NUL is given its length, 4, as it would
    // otherwise end at the NUL.
    const struct {
        const char* name;
        std::string text;
        std::string shown;
    } cases[] = {
        {"plain ASCII", "Sonic The Hedgehog (USA, Europe)", "Sonic The Hedgehog (USA, Europe)"},
        {"UTF-8 of two, three and four bytes",
         "Caf\xC3\xA9 \xE3\x83\xA1\xE3\x82\xAC \xF0\x9F\x8E\xAE",
         "Caf\xC3\xA9 \xE3\x83\xA1\xE3\x82\xAC \xF0\x9F\x8E\xAE"},
        {"an escape sequence", "a\x1b[2Jb", "a\\x1b[2Jb"},
        {"line ends and tabs", "a\nb\r\tc", "a\\nb\\r\\tc"},
        {"NUL and DEL", std::string("a\0b\x7f", 4), "a\\x00b\\x7f"},
        {"a C1 control as UTF-8 (CSI)",
         "a\xC2\x9B"
         "31m",
         "a\\u009b31m"},
        {"the last C1 and the first character after them", "\xC2\x9F\xC2\xA0", "\\u009f\xC2\xA0"},
        {"a lone CSI byte",
         "a\x9B"
         "31m",
         "a\\x9b31m"},
        {"a sequence cut short at the end", "a\xE3\x83", "a\\xe3\\x83"},
        {"an overlong form", "\xC0\xAF", "\\xc0\\xaf"},
        {"a surrogate", "\xED\xA0\x80", "\\xed\\xa0\\x80"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
        {"backslashes stay", "roms\\md\\a.bin", "roms\\md\\a.bin"},
        {"empty", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(printable(c.text), c.shown);
    }
}

}  // namespace
}  // namespace kestrel
