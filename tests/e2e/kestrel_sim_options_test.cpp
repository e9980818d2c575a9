// The command line of kestrel-sim: what it accepts, and the clear refusals that keep it
// from mounting anything.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "sim/sim_options.h"
#include "tests/e2e/sim_mount.h"

namespace kestrel::sim {
namespace {

using e2e::TempFolder;
using ::testing::HasSubstr;

// A folder with a small ROM image, an empty mount point and a few things that are not.
class SimOptionsTest : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture for each case, so the files made here are fresh every time
    // and a case may change them freely.
    void SetUp() override {
        rom_ = folder_.write_file("rom.bin", std::vector<std::uint8_t>(4096, 0x42));
        empty_rom_ = folder_.write_file("empty.bin", {});
        mount_ = folder_.file("mnt");
        mkdir(mount_.c_str(), 0755);
        busy_mount_ = folder_.file("busy");
        mkdir(busy_mount_.c_str(), 0755);
        // The busy folder has to exist by now: write_file() opens an output stream, which creates
        // the file but no parent folder, and throws when that fails. The single byte inside is
        // what makes this mount point not empty.
        folder_.write_file("busy/left-over", {1});
    }

    // A sparse file of `size` bytes.
    std::string sized_file(const std::string& name, off_t size) {
        // write_file() truncates what is there, so a name can be used again and each call starts
        // from length zero. truncate() then extends the file with a hole that reads as zeros, so
        // even a large size costs next to no disk space. The check is an EXPECT because an ASSERT
        // cannot be used in a function that returns a value.
        std::string path = folder_.write_file(name, {});
        EXPECT_EQ(truncate(path.c_str(), size), 0);
        return path;
    }

    ParseResult parse(std::vector<std::string> args) {
        // The program name goes in before any pointer is taken, since inserting moves the strings.
        // The pointers in argv refer to `args`, which is this function's own copy and lives until
        // the parser has returned.
        args.insert(args.begin(), "kestrel-sim");
        std::vector<const char*> argv;
        for (const std::string& arg : args) {
            argv.push_back(arg.c_str());
        }
        // The count passed here is the only bound of the array: no null pointer follows the last
        // argument.
        return parse_sim_options(static_cast<int>(argv.size()), argv.data());
    }

    // Deletes everything in it when the fixture is destroyed, so the paths below hold only while
    // their case runs.
    TempFolder folder_;
    std::string rom_, empty_rom_, mount_, busy_mount_;
};

TEST_F(SimOptionsTest, DefaultsForAPlainCommandLine) {
    ParseResult result = parse({"--console", "sms", rom_, mount_});
    // Fatal on purpose: the checks of the options mean something only after a successful parse,
    // and the parser's message then says why it refused.
    ASSERT_EQ(result.action, ParseResult::Action::Run) << result.message;
    const SimOptions& options = result.options;
    EXPECT_EQ(options.console, Console::SMS);
    EXPECT_EQ(options.label, "KESTREL SIM");
    // Read as a C string, up to the first zero byte. This relies on the default being shorter than
    // the 16 bytes of firmware_id, so that padding ends it.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(options.firmware_id.data())),
              kDefaultFirmware);
    EXPECT_FALSE(options.faults.fail_reads_after.has_value());
    EXPECT_FALSE(options.faults.fail_commands);
    EXPECT_FALSE(options.faults.no_status);
    EXPECT_FALSE(options.faults.unstable_reads.has_value());
    EXPECT_FALSE(options.foreground);
    EXPECT_TRUE(options.log_commands_path.empty());
    EXPECT_EQ(options.rom, std::vector<std::uint8_t>(4096, 0x42));
    EXPECT_EQ(options.mapper, SimMapper::Sega);
    // Parsing again with another mapper shows that Sega above is a default which the option can
    // change, not a fixed value.
    EXPECT_EQ(parse({"--console", "sms", "--mapper", "codemasters", rom_, mount_}).options.mapper,
              SimMapper::Codemasters);
}

TEST_F(SimOptionsTest, EveryOptionReachesTheOptions) {
    // Mixes the two spellings, "--name value" and "--name=value", and gives the label a comma and
    // a space, which must come through unchanged.
    ParseResult result =
        parse({"-f", "--console=md", "--label", "BENCH, 2", "--firmware", "0123456789ABCDEF",
               "--fail-reads-after", "0", "--fail-commands", "--no-status", "--unstable-reads=4096",
               "--log-commands=/tmp/x.log", rom_, mount_});
    ASSERT_EQ(result.action, ParseResult::Action::Run) << result.message;
    const SimOptions& options = result.options;
    EXPECT_EQ(options.console, Console::MD);
    EXPECT_EQ(options.label, "BENCH, 2");
    // Sixteen characters fill the identifier and leave no zero byte to stop at, so the string is
    // built from the array's range and not from a pointer alone.
    EXPECT_EQ(std::string(options.firmware_id.begin(), options.firmware_id.end()),
              "0123456789ABCDEF");
    // Zero is a real setting, different from leaving the option out: the optional must hold 0,
    // where the default command line leaves it empty.
    EXPECT_EQ(options.faults.fail_reads_after, std::optional<std::size_t>(0));
    EXPECT_TRUE(options.faults.fail_commands);
    EXPECT_TRUE(options.faults.no_status);
    EXPECT_EQ(options.faults.unstable_reads, std::optional<std::size_t>(4096));
    EXPECT_TRUE(options.foreground);
    EXPECT_EQ(options.log_commands_path, "/tmp/x.log");
}

TEST_F(SimOptionsTest, DirtyAndStuckLinesReachTheFaults) {
    ParseResult result = parse({"--console", "md", "--data-line", "3:0.01", "--address-line=9:0.5",
                                "--stuck-data", "11:1", rom_, mount_});
    ASSERT_EQ(result.action, ParseResult::Action::Run) << result.message;
    const SimFaults& faults = result.options.faults;
    // All three optionals are dereferenced below, so the case has to end here if one is empty.
    ASSERT_TRUE(faults.dirty_data_line && faults.dirty_address_line && faults.stuck_data_line);
    EXPECT_EQ(faults.dirty_data_line->line, 3u);
    EXPECT_DOUBLE_EQ(faults.dirty_data_line->probability, 0.01);
    EXPECT_EQ(faults.dirty_address_line->line, 9u);
    EXPECT_DOUBLE_EQ(faults.dirty_address_line->probability, 0.5);
    EXPECT_EQ(faults.stuck_data_line->line, 11u);
    EXPECT_TRUE(faults.stuck_data_line->value);
    EXPECT_THAT(sim_usage(), HasSubstr("--stuck-data K:V"));
}

TEST_F(SimOptionsTest, ShortFirmwareIsZeroPadded) {
    ParseResult result = parse({"--console", "md", "--firmware", "V2", rom_, mount_});
    ASSERT_EQ(result.action, ParseResult::Action::Run) << result.message;
    // The initializer names two bytes and the language sets the other 14 to zero, so the
    // comparison covers the padding as well as the text.
    std::array<std::uint8_t, 16> expected{'V', '2'};
    EXPECT_EQ(result.options.firmware_id, expected);
}

TEST_F(SimOptionsTest, MountPointBecomesAbsolute) {
    // The relative names given below can be found only from inside the folder, so the working
    // directory, which belongs to the whole process, is changed first.
    ASSERT_EQ(chdir(folder_.path().c_str()), 0);
    ParseResult result = parse({"--console", "md", "rom.bin", "mnt"});
    ASSERT_EQ(result.action, ParseResult::Action::Run) << result.message;
    EXPECT_EQ(result.options.mount_point[0], '/');
    struct stat given {
    }, resolved{};
    ASSERT_EQ(stat(mount_.c_str(), &given), 0);
    ASSERT_EQ(stat(result.options.mount_point.c_str(), &resolved), 0);
    // Compares inodes and not path texts: if the temporary folder is reached through a symbolic
    // link, a resolved path may be spelled differently and still name the same folder.
    EXPECT_EQ(given.st_ino, resolved.st_ino);
}

TEST_F(SimOptionsTest, HelpWinsOverEverythingElse) {
    EXPECT_EQ(parse({"--help"}).action, ParseResult::Action::Help);
    // The unknown console comes first, so a parser that stopped at its first error would fail here
    // before it saw -h.
    EXPECT_EQ(parse({"--console", "xx", "-h"}).action, ParseResult::Action::Help);
    EXPECT_EQ(parse({"--version", "--help"}).action, ParseResult::Action::Help);
    EXPECT_THAT(sim_usage(), HasSubstr("--fail-reads-after N"));
}

// --version answers even a command line that could not mount anything.
TEST_F(SimOptionsTest, VersionWinsOverAnythingButHelp) {
    EXPECT_EQ(parse({"--version"}).action, ParseResult::Action::Version);
    EXPECT_EQ(parse({"--console", "xx", "--version"}).action, ParseResult::Action::Version);
    // The mount point that is not empty would be refused by itself, and --version comes last, so
    // neither the refusal nor the order may decide the result.
    EXPECT_EQ(parse({"--console", "sms", rom_, busy_mount_, "--version"}).action,
              ParseResult::Action::Version);
    EXPECT_THAT(sim_usage(), HasSubstr("--version"));
}

TEST_F(SimOptionsTest, RomSizeLimitIsTheConsolesAddressSpace) {
    // The limits come from the simulator itself, so the test follows if they change. They are cast
    // to off_t because truncate() takes that type.
    const off_t md_limit = static_cast<off_t>(SimDumper::max_rom_size(Console::MD));
    const off_t sms_limit = static_cast<off_t>(SimDumper::max_rom_size(Console::SMS));
    // Each console is tried on both sides of its limit: exactly the limit is still accepted, one
    // byte more is refused.
    struct Case {
        const char* console;
        off_t size;
        bool accepted;
    } cases[] = {
        {"md", md_limit, true},
        {"md", md_limit + 1, false},
        {"sms", sms_limit, true},
        {"sms", sms_limit + 1, false},
    };
    for (const Case& c : cases) {
        std::string image = sized_file("sized.bin", c.size);
        ParseResult result = parse({"--console", c.console, image, mount_});
        // Adds the console and size to any failure reported in the rest of this pass; the checks
        // are not fatal, so the remaining cases still run.
        SCOPED_TRACE(std::string(c.console) + " " + std::to_string(c.size));
        if (c.accepted) {
            EXPECT_EQ(result.action, ParseResult::Action::Run) << result.message;
        } else {
            EXPECT_EQ(result.action, ParseResult::Action::Fail);
            EXPECT_THAT(result.message, HasSubstr("holds at most"));
        }
    }
}

TEST_F(SimOptionsTest, RefusedCommandLines) {
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{rom_, mount_}, "--console md|sms is required"},
        {{"--console", "gg", rom_, mount_}, "unknown console \"gg\""},
        {{"--console", "sms", "--mapper", "zemina", rom_, mount_}, "unknown mapper \"zemina\""},
        {{"--console", "md", "--mapper", "korean", rom_, mount_}, "only an SMS cartridge"},
        {{"--console"}, "--console needs a value"},
        {{"--console", "md", folder_.file("missing.bin"), mount_}, "cannot read ROM image"},
        {{"--console", "md", folder_.path(), mount_}, "not a regular file"},
        {{"--console", "md", empty_rom_, mount_}, "is empty"},
        {{"--console", "md", rom_, busy_mount_}, "is not empty"},
        {{"--console", "md", rom_, folder_.file("nowhere")}, "is not a usable folder"},
        {{"--console", "md", rom_, rom_}, "is not a usable folder"},
        {{"--console", "md", rom_}, "expected a ROM image and a mount point"},
        {{"--console", "md", rom_, mount_, mount_}, "expected a ROM image and a mount point"},
        {{"--console", "md", "--firmware", "0123456789ABCDEFG", rom_, mount_}, "1 to 16"},
        {{"--console", "md", "--firmware=", rom_, mount_}, "1 to 16"},
        {{"--console", "md", "--label", "", rom_, mount_}, "--label needs a name"},
        {{"--console", "md", "--label", "tab\there", rom_, mount_}, "--label needs a name"},
        {{"--console", "md", "--fail-reads-after", "-1", rom_, mount_}, "number of reads"},
        {{"--console", "md", "--fail-reads-after", "3x", rom_, mount_}, "number of reads"},
        {{"--console", "md", "--unstable-reads", "0", rom_, mount_}, "at least 1"},
        {{"--console", "md", "--unstable-reads", "x", rom_, mount_}, "--unstable-reads needs"},
        {{"--console", "md", rom_, mount_, "--unstable-reads"}, "--unstable-reads needs"},
        {{"--console", "md", "--log-commands", rom_}, "expected a ROM image and a mount point"},
        {{"--console", "md", "--verbose", rom_, mount_}, "unknown option --verbose"},
        {{"--console", "md", "--data-line", "3", rom_, mount_},
         "--data-line needs LINE:PROBABILITY"},
        {{"--console", "md", "--data-line", "3:0", rom_, mount_}, "--data-line needs"},
        {{"--console", "md", "--data-line", "3:1.5", rom_, mount_}, "--data-line needs"},
        {{"--console", "md", "--data-line", "3:0.1x", rom_, mount_}, "--data-line needs"},
        {{"--console", "md", "--data-line", "16:0.1", rom_, mount_}, "data lines D0 to D15"},
        {{"--console", "sms", "--data-line", "8:0.1", rom_, mount_}, "data lines D0 to D7"},
        {{"--console", "md", "--address-line", "0:0.1", rom_, mount_}, "address lines A1 to A23"},
        {{"--console", "sms", "--address-line", "16:0.1", rom_, mount_}, "address lines A0 to A15"},
        {{"--console", "md", "--stuck-data", "11:2", rom_, mount_},
         "--stuck-data needs LINE:VALUE"},
        {{"--console", "sms", "--stuck-data", "9:1", rom_, mount_}, "data lines D0 to D7"},
    };
    for (const Case& c : cases) {
        ParseResult result = parse(c.args);
        SCOPED_TRACE(c.says);
        // Being refused is not enough: a row could fail for another reason, such as a bad path, so
        // the message is checked too.
        EXPECT_EQ(result.action, ParseResult::Action::Fail);
        EXPECT_THAT(result.message, HasSubstr(c.says));
    }
}

}  // namespace
}  // namespace kestrel::sim
