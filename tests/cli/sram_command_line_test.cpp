// sram read and sram write on the command line: layout names, --ram-size, --yes and the
// usage errors that end with status 2.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "cli/command_line.h"
#include "cli/exit_status.h"
#include "cli/save_layout_names.h"
#include "tests/cli/command_rig.h"

namespace kestrel::cli {
namespace {

using ::testing::HasSubstr;

// Feeds argument lists to parse and checks the Parsed it returns: an empty status means the line
// was accepted and its fields can be read, while a set status is the exit status to end with, its
// message in err. Nothing is run, so no dumper or file is needed. The accepted lines are checked
// first by layout, then by option, and the refused ones come last.
TEST(SramCommandLine, EachLayoutNameChoosesItsLayoutAndNamesItBack) {
    const std::vector<std::pair<std::string, SaveLayout>> cases = {
        {"packed", SaveLayout::Packed},
        {"odd-bytes", SaveLayout::OddBytes},
        {"doubled", SaveLayout::Doubled},
        {"doubled-padded", SaveLayout::DoubledPadded},
    };
    for (const auto& [name, layout] : cases) {
        SCOPED_TRACE(name);
        const Parsed read =
            parse({"sram", "read", "--console", "md", "--layout", name, "-o", "save.srm"});
        // ASSERT rather than EXPECT, because the fields of a refused line say nothing about the
        // layout. It leaves the whole test, so the names after a refused one are not tried.
        ASSERT_EQ(read.status, std::nullopt) << read.err;
        EXPECT_EQ(read.line.command, Command::SramRead);
        EXPECT_EQ(read.line.layout, layout);
        EXPECT_EQ(save_layout_name(layout), name);
    }
}

TEST(SramCommandLine, ReadAndWriteTakeTheirOptions) {
    // No --layout is given, so the OddBytes expected below is what an MD read falls back to. 8K
    // must come out as 8 * 1024 = 8192, and the small drive letter e as a capital E.
    const Parsed read = parse({"sram", "read", "--console", "md", "-o", "save.srm", "--ram-size",
                               "8K", "--drive", "e", "--json"});
    ASSERT_EQ(read.status, std::nullopt) << read.err;
    EXPECT_EQ(read.line.layout, SaveLayout::OddBytes);
    EXPECT_EQ(read.line.output_path, "save.srm");
    EXPECT_EQ(read.line.ram_size, 8192u);
    EXPECT_EQ(read.line.drive, 'E');
    EXPECT_TRUE(read.line.json);

    const Parsed write = parse({"sram", "write", "--console", "sms", "game.sav", "--yes"});
    ASSERT_EQ(write.status, std::nullopt) << write.err;
    EXPECT_EQ(write.line.command, Command::SramWrite);
    EXPECT_EQ(write.line.console, Console::SMS);
    EXPECT_EQ(write.line.save_file, "game.sav");
    EXPECT_TRUE(write.line.yes);
    // A size that was not given stays empty instead of becoming 0, so a command can tell it from a
    // size that was typed.
    EXPECT_EQ(write.line.ram_size, std::nullopt);

    const Parsed asking = parse({"sram", "write", "--console", "md", "game.srm"});
    ASSERT_EQ(asking.status, std::nullopt) << asking.err;
    EXPECT_FALSE(asking.line.yes);
    EXPECT_FALSE(asking.line.force_other_game);

    // --version takes the place of FILE here, and --force-other-game is accepted without --yes:
    // the two flags are separate consents.
    const Parsed forced =
        parse({"sram", "write", "--console", "md", "--version", "2026", "--force-other-game"});
    ASSERT_EQ(forced.status, std::nullopt) << forced.err;
    EXPECT_TRUE(forced.line.force_other_game);
}

TEST(SramCommandLine, BadUsageEndsWithTwoAndSaysWhy) {
    // Each row pairs the arguments with a piece of the message they must give. 4M is 4194304
    // bytes, over the limit of 2 MiB or 2097152, and 0 falls below the least size of 1 byte.
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{"sram", "read", "--console", "md", "--layout", "swapped", "-o", "s"},
         "a layout is packed, odd-bytes, doubled or doubled-padded"},
        {{"sram", "read", "--console", "md", "--layout", "1", "-o", "s"}, "a layout is"},
        {{"sram", "read", "--console", "sms", "--layout", "doubled", "-o", "s"},
         "SMS save files are always packed"},
        {{"sram", "read", "--console", "sms", "--ram-size", "8K", "-o", "s"},
         "is for MD cartridges alone"},
        {{"sram", "read", "--console", "md", "--ram-size", "4M", "-o", "s"},
         "not a save memory size of 1 byte to 2 MiB"},
        {{"sram", "read", "--console", "md", "--ram-size", "0", "-o", "s"},
         "not a save memory size"},
        {{"sram", "write", "--console", "md"}, "FILE or --version is required"},
        {{"sram", "write", "--console", "md", "s", "--version", "2026"}, "Excludes"},
        {{"saves", "import", "--from", "mednafen"}, "--game or --rom is required"},
        {{"saves", "export", "--to", "mednafen"}, "ID is required"},
        {{"saves", "prune", "--keep", "0"}, "--keep"},
        {{"sram", "write", "--console", "md", "s", "--layout", "packed"}, "--layout"},
        {{"sram", "--console", "md"}, ""},
    };
    for (const auto& [arguments, reason] : cases) {
        SCOPED_TRACE(arguments.back());
        const Parsed parsed = parse(arguments);
        // EXPECT lets the remaining rows run after one fails. The status alone would not show that
        // the right rule refused the line, so the message is checked as well.
        EXPECT_EQ(parsed.status, kBadUsage);
        EXPECT_THAT(parsed.err, HasSubstr(reason));
    }
}

}  // namespace
}  // namespace kestrel::cli
