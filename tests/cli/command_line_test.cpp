// The command line: what each command takes, --help and --version, and the usage errors
// that end with status 2.

#include "cli/command_line.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <sstream>

#include "cli/exit_status.h"
#include "kestrel_version.h"
#include "tests/cli/command_rig.h"

namespace kestrel::cli {
namespace {

using ::testing::HasSubstr;

TEST(CommandLineParse, TheCommandsAndTheirOptions) {
    Parsed dump = parse(
        {"dump", "--console", "SMS", "--size", "512K", "--drive", "f:", "-o", "out.sms", "--json"});
    ASSERT_EQ(dump.status, std::nullopt) << dump.err;
    EXPECT_EQ(dump.line.command, Command::Dump);
    EXPECT_EQ(dump.line.console, Console::SMS);
    EXPECT_EQ(dump.line.size, 524288u);
    EXPECT_EQ(dump.line.drive, 'F');
    EXPECT_EQ(dump.line.output_path, "out.sms");
    EXPECT_TRUE(dump.line.json);

    Parsed automatic = parse({"dump", "--console", "md", "--output", "a.md"});
    ASSERT_EQ(automatic.status, std::nullopt) << automatic.err;
    EXPECT_EQ(automatic.line.size, std::nullopt);
    EXPECT_EQ(automatic.line.drive, std::nullopt);
    EXPECT_FALSE(automatic.line.json);

    Parsed info = parse({"info", "--console", "md"});
    ASSERT_EQ(info.status, std::nullopt) << info.err;
    EXPECT_EQ(info.line.command, Command::Info);
    EXPECT_EQ(info.line.console, Console::MD);

    Parsed devices = parse({"devices", "--json"});
    ASSERT_EQ(devices.status, std::nullopt) << devices.err;
    EXPECT_EQ(devices.line.command, Command::Devices);
    EXPECT_TRUE(devices.line.json);
}

TEST(CommandLineParse, HelpForEveryCommandAndTheVersion) {
    for (const std::vector<std::string>& arguments : {std::vector<std::string>{"--help"},
                                                      {"devices", "--help"},
                                                      {"info", "-h"},
                                                      {"dump", "--help"}}) {
        const Parsed help = parse(arguments);
        EXPECT_EQ(help.status, kDone);
        EXPECT_THAT(help.out, HasSubstr("Usage: kestrel-cli"));
        EXPECT_EQ(help.err, "");
    }
    EXPECT_THAT(parse({"dump", "--help"}).out, HasSubstr("--size"));
    const Parsed version = parse({"--version"});
    EXPECT_EQ(version.status, kDone);
    EXPECT_EQ(version.out, std::string("kestrel-cli ") + KESTREL_VERSION + "\n");
}

TEST(CommandLineParse, BadUsageEndsWithTwoAndTheUsage) {
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"copy"},
        {"info"},
        {"info", "--console", "nes"},
        {"info", "--console", "0"},
        {"info", "--console", "md", "--drive", "C"},
        {"info", "--console", "md", "--drive", "EF"},
        {"info", "--console", "md", "extra"},
        {"dump", "--console", "md", "--size", "1M"},
        {"dump", "--console", "md", "--size", "0", "-o", "x"},
        {"dump", "--console", "md", "--size", "17M", "-o", "x"},
        {"dump", "--console", "sms", "--size", "5M", "-o", "x"},
        {"dump", "--console", "md", "--size", "-1", "-o", "x"},
        {"dump", "--console", "md", "--size", "lots", "-o", "x"},
        {"devices", "--console", "md"},
    };
    for (const auto& arguments : cases) {
        std::string joined;
        for (const auto& word : arguments)
            joined += word + " ";
        SCOPED_TRACE(joined);
        const Parsed text = parse(arguments);
        EXPECT_EQ(text.status, kBadUsage);
        EXPECT_THAT(text.err, HasSubstr("kestrel-cli: "));
        EXPECT_THAT(text.err, HasSubstr("Usage: kestrel-cli"));
        EXPECT_EQ(text.out, "");

        auto with_json = arguments;
        with_json.push_back("--json");
        const Parsed json = parse(with_json);
        EXPECT_EQ(json.status, kBadUsage);
        const nlohmann::json report = nlohmann::json::parse(json.out);
        EXPECT_EQ(report["status"], kBadUsage);
        EXPECT_FALSE(report["error"].get<std::string>().empty());
    }
}

TEST(CommandLineParse, ASizeBeyondTheConsoleSaysWhy) {
    const Parsed parsed = parse({"dump", "--console", "sms", "--size", "8M", "-o", "x"});
    EXPECT_THAT(parsed.err, HasSubstr("\"8M\" is not a ROM size of 1 byte to 4 MiB"));
    EXPECT_THAT(parsed.err, HasSubstr("Usage: kestrel-cli dump"));
}

}  // namespace
}  // namespace kestrel::cli
