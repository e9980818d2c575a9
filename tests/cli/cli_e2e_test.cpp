// kestrel-cli end to end: the program run as a child process against kestrel-sim mounted in
// a temporary folder, found through the real Linux backend. Its outputs are read the way a
// script reads them: JSON parsed, exit statuses compared.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "cartridge/md_checksum.h"
#include "kestrel_version.h"
#include "tests/cartridge/header_fixtures.h"
#include "tests/cli/cli_process.h"
#include "tests/e2e/own_dumper_test.h"
#include "tests/e2e/sim_mount.h"
#include "tests/support/cartridge_builder.h"

namespace kestrel::cli::test {
namespace {

using e2e::SimMount;
using ::testing::HasSubstr;
using ::testing::Not;
using json = nlohmann::json;

constexpr std::size_t kMiB = 1024 * 1024;

// Gives the CRC-32 in the form the program prints it: "0x" and eight lower-case hex digits, padded
// with zeros on the left. A DAT holds the same digits without the prefix, so write_dat cuts off
// the first two characters.
std::string crc_text(const std::vector<std::uint8_t>& bytes) {
    // Two characters for "0x", eight digits and the closing zero byte make exactly 11.
    char text[11];
    std::snprintf(text, sizeof text, "0x%08lx",
                  crc32(0, bytes.data(), static_cast<uInt>(bytes.size())));
    return text;
}

// The kestrel-sim process serving `mount_point`, found by its command line.
pid_t sim_process(const std::string& mount_point) {
    // Entries of /proc that are not processes are walked too; where there is no cmdline to open,
    // the stream reads as an empty string and cannot match. Only the name of a matching entry is
    // turned into a number.
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        std::ifstream in(entry.path() / "cmdline", std::ios::binary);
        const std::string line{std::istreambuf_iterator<char>(in),
                               std::istreambuf_iterator<char>()};
        // In cmdline every argument ends with a zero byte. Searching for the mount point together
        // with that byte makes it the end of an argument, so "/tmp/a" does not match a simulator
        // serving "/tmp/ab".
        if (line.find("kestrel-sim") != std::string::npos &&
            line.find(mount_point + '\0') != std::string::npos)
            return static_cast<pid_t>(std::stol(entry.path().filename().string()));
    }
    // Callers must check for this before they signal: kill() takes -1 to mean every process it may
    // reach, so an unchecked SIGSTOP would go far beyond the simulator.
    return -1;
}

// Every test sees only its own mounts, and skips where FUSE cannot be had.
using CliEndToEnd = e2e::OwnDumperTest;

TEST_F(CliEndToEnd, VersionAndHelp) {
    const CliResult version = run_cli({"--version"});
    EXPECT_EQ(version.status, 0);
    // Compared whole, not searched: a script reading the version gets this one line and nothing
    // else.
    EXPECT_EQ(version.out, std::string("kestrel-cli ") + KESTREL_VERSION + "\n");
    for (const char* command : {"devices", "info", "dump"}) {
        const CliResult help = run_cli({command, "--help"});
        EXPECT_EQ(help.status, 0) << command;
        EXPECT_THAT(help.out, HasSubstr(std::string("Usage: kestrel-cli ") + command));
    }
}

// No simulator is mounted here, so the test leans on the fixture hiding the mounts of other tests;
// a dumper visible from elsewhere would change the status.
TEST_F(CliEndToEnd, NoDumperEndsEveryCommandWithThree) {
    const std::vector<std::vector<std::string>> commands = {
        {"devices"}, {"info", "--console", "md"}, {"dump", "--console", "sms", "-o", "/tmp/x"}};
    // Taken by value, because --json is added to the list for the second run.
    for (auto arguments : commands) {
        SCOPED_TRACE(arguments[0]);
        const CliResult text = run_cli(arguments);
        EXPECT_EQ(text.status, 3);
        // In text the message belongs on the error output alone. With --json the report, error
        // included, is on standard output, which is why the second half parses `out`.
        EXPECT_EQ(text.out, "");
        EXPECT_THAT(text.err, HasSubstr("no dumper found"));
        arguments.push_back("--json");
        const CliResult report = run_cli(arguments);
        EXPECT_EQ(report.status, 3);
        const json parsed = json::parse(report.out);
        EXPECT_EQ(parsed["status"], 3);
        EXPECT_EQ(parsed["error"], "no dumper found on the drives D to Z");
    }
}

TEST_F(CliEndToEnd, BadUsageEndsWithTwoAndTheUsage) {
    // Three ways to be wrong: a size that is not accepted, a console that is not known and a
    // command that does not exist. None of them needs a dumper, so status 2 must come before the 3
    // of a missing one.
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{"dump", "--console", "md", "--size", "17M", "-o", "x"},
          {"info", "--console", "nes"},
          {"frobnicate"}}) {
        const CliResult text = run_cli(arguments);
        EXPECT_EQ(text.status, 2);
        EXPECT_THAT(text.err, HasSubstr("Usage: kestrel-cli"));
        EXPECT_EQ(text.out, "");
        auto with_json = arguments;
        with_json.push_back("--json");
        const CliResult report = run_cli(with_json);
        // The --json flag counts even when the rest of the command line is refused, or the unknown
        // command would leave a script with nothing to parse.
        EXPECT_EQ(report.status, 2);
        EXPECT_EQ(json::parse(report.out)["status"], 2);
    }
}

TEST_F(CliEndToEnd, DevicesListsEveryMountedDumperAndDriveChoosesOne) {
    // The two cartridges differ in size and content, so that an image read from the wrong drive
    // cannot equal the expected one.
    const auto first_rom = kestrel::test::md_cartridge(128 * 1024, 0x11111111, 1);
    const auto second_rom = kestrel::test::md_cartridge(256 * 1024, 0x22222222, 2);
    SimMount first("md", first_rom, "CLI FIRST");
    SimMount second("md", second_rom, "CLI SECOND");
    ASSERT_TRUE(first.mounted()) << first.error();
    ASSERT_TRUE(second.mounted()) << second.error();

    const CliResult text = run_cli({"devices"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_THAT(text.out, HasSubstr(first.mount_point() +
                                    "  label \"CLI FIRST\"  firmware \"KSIM FW 1.00\"\n"));
    EXPECT_THAT(text.out, HasSubstr(second.mount_point() + "  label \"CLI SECOND\""));

    const CliResult listing = run_cli({"devices", "--json"});
    ASSERT_EQ(listing.status, 0) << listing.err;
    const json drives = json::parse(listing.out)["drives"];
    ASSERT_EQ(drives.size(), 2u);
    // Letters follow the mount points' order, which the temporary folders' names decide.
    std::string second_letter;
    // The drive is looked up by its mount point and the letter is taken from the report. A fixed
    // letter would tie the test to the order of the folders' random names.
    for (const json& drive : drives) {
        if (drive["mount_point"] == second.mount_point()) {
            EXPECT_EQ(drive["label"], "CLI SECOND");
            second_letter = drive["drive"];
        }
    }
    // Stops here if the second mount was not listed, since the commands below would otherwise run
    // with an empty --drive.
    ASSERT_FALSE(second_letter.empty()) << listing.out;

    // The letter is given bare here and with a colon in the dump below; --drive has to take both
    // forms and reach the same dumper.
    const CliResult info = run_cli({"info", "--console", "md", "--drive", second_letter, "--json"});
    ASSERT_EQ(info.status, 0) << info.err;
    EXPECT_EQ(json::parse(info.out)["device"]["label"], "CLI SECOND");

    const std::string image = second.folder().file("second.md");
    const CliResult dump = run_cli({"dump", "--console", "md", "--size", "256K", "--drive",
                                    second_letter + ":", "-o", image, "--json"});
    ASSERT_EQ(dump.status, 0) << dump.err;
    // The bytes show that the right drive was read, and the label below shows that the report
    // speaks of the same one.
    EXPECT_EQ(file_bytes(image), second_rom);
    EXPECT_EQ(json::parse(dump.out)["device"]["label"], "CLI SECOND");
}

TEST_F(CliEndToEnd, InfoOnACatalogueCartridge) {
    // The second argument comes back below as the cartridge's key_crc32, and the catalogue entry
    // is found by it. Changing it would change the name and the size that the test expects.
    SimMount mount("md", kestrel::test::md_cartridge(512 * 1024, 0xac8c113e), "CLI INFO");
    ASSERT_TRUE(mount.mounted()) << mount.error();

    const CliResult text = run_cli({"info", "--console", "md"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_THAT(text.out, HasSubstr("Dumper: \"CLI INFO\"\n"));
    EXPECT_THAT(text.out, HasSubstr("Cartridge: James Bond 007 - The Duel (Jpn)\n"));
    EXPECT_THAT(text.out, HasSubstr("ROM size: 524288 bytes (512 KiB), from the catalogue\n"));

    const CliResult report = run_cli({"info", "--console", "md", "--json"});
    ASSERT_EQ(report.status, 0) << report.err;
    const json parsed = json::parse(report.out);
    EXPECT_EQ(parsed["console"], "md");
    EXPECT_EQ(parsed["device"]["label"], "CLI INFO");
    // The report carries plain values where the text has sentences: a boolean for the catalogue
    // match and the size in bytes, 512 * 1024 = 524288.
    EXPECT_EQ(parsed["cartridge"]["known"], true);
    EXPECT_EQ(parsed["cartridge"]["key_crc32"], "0xac8c113e");
    EXPECT_EQ(parsed["cartridge"]["rom_size"], 524288);
}

TEST_F(CliEndToEnd, DumpWritesTheImageWithAGivenOrTheCatalogueSize) {
    const auto rom = kestrel::test::md_cartridge(512 * 1024, 0xac8c113e);
    SimMount mount("md", rom, "CLI DUMP");
    ASSERT_TRUE(mount.mounted()) << mount.error();

    const std::string given = mount.folder().file("given.md");
    // The size is given in plain bytes here; other tests use the K and M forms. 524288 is the 512
    // KiB of the mounted image.
    const CliResult text = run_cli({"dump", "--console", "md", "--size", "524288", "-o", given});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_EQ(file_bytes(given), rom);
    // The expected CRC is worked out from the source image, not from the saved file, so the line
    // is checked independently of what was written.
    EXPECT_THAT(text.out, HasSubstr("CRC-32: " + crc_text(rom) + "\n"));
    EXPECT_THAT(text.err, Not(HasSubstr("MiB/s")));  // no bar where no one watches

    const std::string automatic = mount.folder().file("auto.md");
    const CliResult report =
        run_cli({"dump", "--console", "md", "--size", "auto", "-o", automatic, "--json"});
    ASSERT_EQ(report.status, 0) << report.err;
    // The automatic size must give the same bytes as the given one: a wrong size from the
    // catalogue would show as a shorter or longer file.
    EXPECT_EQ(file_bytes(automatic), rom);
    const json parsed = json::parse(report.out);
    EXPECT_EQ(parsed["image"]["size"], 524288);
    EXPECT_EQ(parsed["image"]["crc32"], crc_text(rom));
    EXPECT_EQ(parsed["cartridge"]["rom_size_source"], "catalogue");
}

// Runs the same failing dump once in text and once with --json, and picks the message from the
// error output or from the report accordingly.
TEST_F(CliEndToEnd, DumpAutoOfAnUnknownCartridgeSaysToGiveTheSize) {
    SimMount mount("sms", kestrel::test::sms_cartridge(64 * 1024, 0x12345678), "CLI UNKNOWN");
    ASSERT_TRUE(mount.mounted()) << mount.error();
    const std::string image = mount.folder().file("unknown.sms");
    for (bool as_json : {false, true}) {
        // There is no --size here, so the program has to find the size itself, and it finds none
        // for this cartridge.
        std::vector<std::string> arguments = {"dump", "--console", "sms", "-o", image};
        if (as_json)
            arguments.push_back("--json");
        const CliResult run = run_cli(arguments);
        EXPECT_EQ(run.status, 1);
        const std::string error =
            as_json ? json::parse(run.out)["error"].get<std::string>() : run.err;
        EXPECT_THAT(error, HasSubstr("ROM size is unknown; give it with --size"));
        // Checked after each run, so neither form may leave an empty or partial image behind.
        EXPECT_FALSE(std::filesystem::exists(image));
    }
}

TEST_F(CliEndToEnd, AReadFailureEndsWithOneAndLeavesTheOldFile) {
    // The simulator is told to fail after a few reads, so the dump breaks off after it has started
    // and not at the first request.
    SimMount mount("md", kestrel::test::md_cartridge(1 * kMiB, 0x12345678), "CLI FAULT",
                   {"--fail-reads-after", "3"});
    ASSERT_TRUE(mount.mounted()) << mount.error();
    // The old file differs from the cartridge in both size and content, so even a partly
    // overwritten one would be noticed at the end.
    const std::vector<std::uint8_t> old_image(4096, 0x5a);
    const std::string image = mount.folder().write_file("old.md", old_image);
    const CliResult run =
        run_cli({"dump", "--console", "md", "--size", "1M", "-o", image, "--json"});
    EXPECT_EQ(run.status, 1);
    EXPECT_THAT(json::parse(run.out)["error"].get<std::string>(),
                HasSubstr("reading the cartridge failed at"));
    EXPECT_EQ(file_bytes(image), old_image);
}

TEST_F(CliEndToEnd, ASignalStopsTheDumpWithoutAFile) {
    // The statuses follow the shell's convention of 128 plus the signal number: 128 + 2 = 130 for
    // SIGINT and 128 + 15 = 143 for SIGTERM.
    const struct {
        int signal_number;
        int status;
    } cases[] = {{SIGINT, 130}, {SIGTERM, 143}};
    SimMount mount("md", kestrel::test::md_cartridge(16 * kMiB, 0x12345678), "CLI SIGNAL");
    ASSERT_TRUE(mount.mounted()) << mount.error();
    const pid_t sim = sim_process(mount.mount_point());
    ASSERT_GT(sim, 0);
    const std::vector<std::uint8_t> old_image(4096, 0xa5);
    // The image gets a folder of its own, so that the listing at the end of each round holds only
    // what the dump leaves there.
    const std::string image = mount.folder().file("images/old.md");
    std::filesystem::create_directory(mount.folder().file("images"));
    // The stream is a temporary object and closes at the end of the statement, so the old image is
    // complete on disk before the first dump starts.
    std::ofstream(image, std::ios::binary)
        .write(reinterpret_cast<const char*>(old_image.data()), 4096);

    // Both signals use one mount and one old image. That works because each round has to leave the
    // file as it found it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.signal_number);
        // With the simulator stopped the dump cannot get past its first request, so a
        // signal sent while it waits there surely comes while it runs; the dump goes on
        // once the simulator does. Waiting for that request, not only for the first line,
        // also keeps the signal out of ThreadSanitizer's runtime, which loses one that
        // comes while a thread first sets up its signal bookkeeping.
        kill(sim, SIGSTOP);
        CliProcess dump({"dump", "--console", "md", "--size", "16M", "-o", image});
        // The result is kept and not asserted on the spot: a failed ASSERT returns from the test,
        // and at this point that would leave the simulator stopped while its mount is taken down.
        const bool started = dump.wait_for_error_text("Dumping", std::chrono::seconds(10)) &&
                             dump.wait_until_blocked_on_fuse(std::chrono::seconds(10));
        dump.send(c.signal_number);
        // From here the pending request can be answered, which the dump needs before it can end by
        // itself and finish() can return.
        kill(sim, SIGCONT);
        ASSERT_TRUE(started) << "the dump never waited on the stopped simulator";
        const CliResult run = dump.finish();
        // The status alone would not be enough, as 130 and 143 are also the usual way to express
        // death by these signals. The program has to catch the signal and exit by itself.
        EXPECT_TRUE(run.exited) << "the signal killed the program instead of stopping the dump";
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_THAT(run.err, HasSubstr("dump stopped by a signal; nothing was saved"));
        EXPECT_EQ(file_bytes(image), old_image);
        // The old image has to be the only entry, so a temporary file left beside it fails the
        // test even though the image is whole.
        EXPECT_EQ(folder_entries(mount.folder().file("images")),
                  std::vector<std::string>{"old.md"});
    }
}

// Whether process `pid` holds open a file in `folder` with bytes written to it: a name there,
// or an unnamed file ("/folder/#inode (deleted)").
bool writes_into(pid_t pid, const std::string& folder) {
    // With an error code, a process that is already gone gives an empty walk instead of an
    // exception, and the answer is then false.
    std::error_code error;
    for (const auto& fd :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        // A descriptor may be closed between the listing and this call; then `error` is set and
        // the condition below passes over it.
        const std::string target = std::filesystem::read_symlink(fd.path(), error).string();
        struct stat status {};
        // Searching from position 0 only makes this a test for a prefix, and the added slash keeps
        // "images" from matching "images2/x". The stat goes through the descriptor's link, so it
        // reaches an unnamed file too. A size above zero tells a dump that has written from one
        // that has only opened its file.
        if (!error && target.rfind(folder + "/", 0) == 0 && stat(fd.path().c_str(), &status) == 0 &&
            S_ISREG(status.st_mode) && status.st_size > 0)
            return true;
    }
    return false;
}

// Killed mid-dump as a crash or a power cut would end it: the old image stays whole and
// nothing else is left in its folder.
TEST_F(CliEndToEnd, ADumpKilledMidWayLeavesNothingBehind) {
    SimMount mount("md", kestrel::test::md_cartridge(16 * kMiB, 0x12345678), "CLI KILLED");
    ASSERT_TRUE(mount.mounted()) << mount.error();
    const pid_t sim = sim_process(mount.mount_point());
    ASSERT_GT(sim, 0);
    const std::string folder = mount.folder().file("images");
    std::filesystem::create_directory(folder);
    const std::vector<std::uint8_t> old_image(4096, 0xa5);
    const std::string image = mount.folder().write_file("images/old.md", old_image);

    // Repeated because each kill lands at a slightly different point of the writing; the folder
    // has to come out the same each time.
    for (int kill_number = 0; kill_number < 3; ++kill_number) {
        SCOPED_TRACE(kill_number);
        CliProcess dump({"dump", "--console", "md", "--size", "16M", "-o", image});
        bool writing = false;
        // A time limit, so that a dump that never writes makes the test fail instead of hang.
        const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!writing && std::chrono::steady_clock::now() < give_up) {
            // Polled every 2 ms: the 16 MiB cartridge gives the dump enough work to be caught
            // between its first written byte and its end.
            writing = writes_into(dump.pid(), folder);
            if (!writing)
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Stopped there, the simulator holds the dump half-way while it is killed. It goes on
        // before the dump is waited for: a dump inside a request the file system must answer
        // (closing "DUMP.ROM" is one) ends only once the simulator answers it.
        kill(sim, SIGSTOP);
        // SIGKILL cannot be caught, so no code of the dump gets to tidy up. Whatever it had in the
        // folder must vanish with the process itself.
        dump.send(SIGKILL);
        kill(sim, SIGCONT);
        const CliResult run = dump.finish();
        // Asserted only now, when the simulator runs again and the dump has ended, so that an
        // early return leaves nothing stopped and the dump's own messages can be shown.
        ASSERT_TRUE(writing) << "the dump never wrote into the folder: " << run.err;
        // Proves that the kill came in time: a dump that had already finished would have exited
        // normally and the round would have shown nothing.
        EXPECT_FALSE(run.exited);
        EXPECT_EQ(file_bytes(image), old_image);
        EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"old.md"});
    }
}

// A dump whose image cannot be saved says what the system said, in text and in JSON.
TEST_F(CliEndToEnd, ADumpThatCannotBeSavedSaysWhy) {
    // The image is 256 KiB and the file systems mounted below hold 64 KiB, so it cannot fit on the
    // writable one.
    const auto rom = kestrel::test::md_cartridge(256 * 1024, 0x12345678);
    SimMount mount("md", rom, "CLI CAUSE");
    ASSERT_TRUE(mount.mounted()) << mount.error();
    const std::string read_only = mount.folder().file("read-only");
    const std::string full = mount.folder().file("full");
    std::filesystem::create_directory(read_only);
    std::filesystem::create_directory(full);
    // The test program has a mount table of its own; kestrel-cli inherits it.
    if (::mount("kestrel-test", read_only.c_str(), "tmpfs", MS_RDONLY, "size=64k") != 0 ||
        ::mount("kestrel-test", full.c_str(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no tmpfs can be mounted here (" << std::strerror(errno) << ")";
    const struct {
        std::string path;
        std::string cause;
    } cases[] = {
        {mount.folder().file("missing/game.md"), "no such folder"},
        {read_only + "/game.md", "read-only file system"},
        {full + "/game.md", "no space left on the device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // The same sentence is expected in both forms. The text adds the cause behind it after ".
        // Cause: ", while the report keeps the two in separate fields, so there `error` must equal
        // the message exactly.
        const std::string message =
            "the image could not be saved to " + c.path + "; a file already there is as it was";
        const std::vector<std::string> arguments = {"dump", "--console", "md",  "--size",
                                                    "256K", "-o",        c.path};
        const CliResult text = run_cli(arguments);
        EXPECT_EQ(text.status, 1);
        EXPECT_THAT(text.err, HasSubstr("kestrel-cli: " + message + ". Cause: " + c.cause + "\n"));
        auto with_json = arguments;
        with_json.push_back("--json");
        const CliResult report = run_cli(with_json);
        EXPECT_EQ(report.status, 1);
        const json parsed = json::parse(report.out);
        EXPECT_EQ(parsed["error"], message);
        EXPECT_EQ(parsed["cause"], c.cause);
        EXPECT_FALSE(std::filesystem::exists(c.path));
    }
    // Looked at while the tmpfs is still mounted, since afterwards the path would show the folder
    // underneath. It has to be empty although the writing had begun before the space ran out.
    EXPECT_TRUE(std::filesystem::is_empty(full));
    // MNT_DETACH takes the mount out of the tree at once, even if something still uses it, so the
    // plain folders are back before `mount` and its folder go out of scope.
    umount2(read_only.c_str(), MNT_DETACH);
    umount2(full.c_str(), MNT_DETACH);
}

TEST_F(CliEndToEnd, AProgressBarOnlyOnATerminal) {
    SimMount mount("sms", kestrel::test::sms_cartridge(256 * 1024, 0x12345678), "CLI BAR");
    ASSERT_TRUE(mount.mounted()) << mount.error();
    const std::string image = mount.folder().file("bar.sms");
    // The last argument gives the run a terminal to write to. The dumps without it must show no
    // bar, as an earlier test checks by the absence of "MiB/s".
    CliProcess watched({"dump", "--console", "sms", "--size", "256K", "-o", image}, true);
    const CliResult run = watched.finish();
    EXPECT_EQ(run.status, 0) << run.err;
    // 256 KiB is 0.25 MiB, which the bar shows with one decimal as 0.2.
    EXPECT_THAT(run.err, HasSubstr("] 100%  0.2/0.2 MiB  "));
    EXPECT_THAT(run.err, HasSubstr(" left"));
    // The bar redraws its line with carriage returns. None may get into the results, which a
    // script may be reading at the same time.
    EXPECT_EQ(run.out.find('\r'), std::string::npos);
}

// The user's data folder for the program's runs, with the DATs a test puts in it.
class DataHome {
  public:
    // Works through the environment of the test process, which the programs started later inherit;
    // so the object has to exist before the run that should see it.
    DataHome() {
        std::filesystem::create_directories(folder_.file("kestrel/dat"));
        setenv("XDG_DATA_HOME", folder_.path().c_str(), 1);
    }
    // Leaves the variable unset, whatever it held before, so one DataHome must not live inside the
    // scope of another. The folder itself is removed after this, with the member.
    ~DataHome() { unsetenv("XDG_DATA_HOME"); }

    std::string dat_folder() const { return folder_.file("kestrel/dat"); }
    // A DAT in the text format listing one game of one rom.
    std::string write_dat(const std::string& path, const std::string& game,
                          const std::string& rom_name, const std::vector<std::uint8_t>& rom) {
        // Size and CRC are taken from `rom`, so the entry matches a dump of exactly these bytes.
        // The names go between quotes as they are and must not contain quotes themselves. The file
        // is closed at the end of the statement, before the path is returned.
        std::ofstream(path) << "clrmamepro ( name \"Kestrel CLI DAT\" version \"2.5\" )\n"
                            << "game ( name \"" << game << "\" rom ( name \"" << rom_name
                            << "\" size " << rom.size() << " crc " << crc_text(rom).substr(2)
                            << " ) )\n";
        return path;
    }

  private:
    e2e::TempFolder folder_;
};

TEST_F(CliEndToEnd, ADatMatchIsReportedAndNamesTheImageInAFolder) {
    DataHome home;
    // 256 * 1 MiB / 1024 is 256 KiB, or 262144 bytes, the same as the 256K given to the dump.
    const auto rom = kestrel::test::md_cartridge(256 * kMiB / 1024, 0x12345678);
    SimMount mount("md", rom, "CLI DAT");
    ASSERT_TRUE(mount.mounted()) << mount.error();
    // This DAT lies outside the data folder, so the first runs can know it only through --dat.
    const std::string dat = home.write_dat(mount.folder().file("given.dat"), "Kestrel Game",
                                           "Kestrel Game (World).bin", rom);
    const std::string folder = mount.folder().file("new/images");  // made by the dump
    // The slash at the end says that the path is a folder; the program then has to choose the
    // file's name itself, from the DAT's entry.
    const std::vector<std::string> arguments = {"dump",  "--console", "md", "--size",     "256K",
                                                "--dat", dat,         "-o", folder + "/", "--json"};

    const CliResult run = run_cli(arguments);
    ASSERT_EQ(run.status, 0) << run.err;
    const json image = json::parse(run.out)["image"];
    // The object is compared whole, so a missing or an additional field fails too. The hash is
    // crc32 because that is the only one write_dat puts in the entry.
    EXPECT_EQ(image["verified"], json::parse(R"j({"game": "Kestrel Game",
        "rom": "Kestrel Game (World).bin", "dat": "Kestrel CLI DAT", "version": "2.5",
        "hash": "crc32"})j"));
    EXPECT_EQ(image["vouched_by"], "dat");
    // The name comes from the rom's entry, but its .bin ending gives way to .md.
    const std::string named = folder + "/Kestrel Game (World).md";
    EXPECT_EQ(image["path"], named);
    EXPECT_EQ(file_bytes(named), rom);

    // The same name again: refused without --force, the image there untouched, no
    // temporary file left; --force replaces it.
    std::ofstream(named, std::ios::binary | std::ios::trunc) << "older";
    const CliResult again = run_cli(arguments);
    EXPECT_EQ(again.status, 1);
    EXPECT_THAT(json::parse(again.out)["error"].get<std::string>(),
                HasSubstr(named + " exists already; nothing was saved (--force replaces it)"));
    EXPECT_EQ(folder_entries(folder), std::vector<std::string>{"Kestrel Game (World).md"});
    EXPECT_EQ(file_bytes(named), std::vector<std::uint8_t>({'o', 'l', 'd', 'e', 'r'}));
    auto forced = arguments;
    forced.push_back("--force");
    EXPECT_EQ(run_cli(forced).status, 0);
    EXPECT_EQ(file_bytes(named), rom);

    // In text, the match follows the CRC line; the data folder's DAT serves as well.
    std::filesystem::rename(dat, home.dat_folder() + "/kept.dat");
    const CliResult text =
        run_cli({"dump", "--console", "md", "--size", "256K", "-o", folder + "/t.md"});
    EXPECT_EQ(text.status, 0) << text.err;
    EXPECT_THAT(text.out, HasSubstr("CRC-32: " + crc_text(rom) + "\n"));
    // The line break in front ties the text to the start of a line.
    EXPECT_THAT(text.out, HasSubstr("\nVerified: Kestrel Game (Kestrel CLI DAT 2.5, CRC-32)\n"));
}

// Cartridges with the other mappers on kestrel-sim: Info names the mapper, and the dump
// through it, with the size given and with --size auto (from the Codemasters header, or the
// TMR SEGA header's size checked through the mapper), is the exact image, which the DAT
// verifies.
TEST_F(CliEndToEnd, CartridgesWithAnotherMapperDumpTheirExactImage) {
    for (const std::string mapper : {"codemasters", "korean", "msx"}) {
        SCOPED_TRACE(mapper);
        // A new data folder for each mapper, so no DAT or other data from the round before can
        // play a part.
        DataHome home;
        std::vector<std::uint8_t> rom = kestrel::test::sms_image(256 * 1024, 0x7FF0, 0x0);
        // The header goes in before the image is mounted and before its DAT is written, so the
        // simulator, the DAT's CRC and the final comparison all use the same bytes.
        if (mapper == "codemasters")
            kestrel::test::put_codemasters_header(rom, 16);
        SimMount mount("sms", rom, "CLI MAPPER", {"--mapper", mapper});
        ASSERT_TRUE(mount.mounted()) << mount.error();
        const std::string dat = home.write_dat(mount.folder().file("mapper.dat"), "Mapped Game",
                                               "Mapped Game (Europe).sms", rom);

        const CliResult info = run_cli({"info", "--console", "sms", "--json"});
        ASSERT_EQ(info.status, 0) << info.err;
        // The report uses the same short name that the simulator's --mapper option takes, while
        // the text output of the dump has a longer one.
        EXPECT_EQ(json::parse(info.out)["cartridge"]["mapper"], mapper);
        const std::string image = mount.folder().file("game.sms");
        // Both sizes have to lead to the same file: the given one tests reading through the mapper
        // alone, the automatic one also tests finding the size.
        for (const std::string size : {"256K", "auto"}) {
            const CliResult run = run_cli(
                {"dump", "--console", "sms", "--size", size, "--dat", dat, "-o", image, "--force"});
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_THAT(run.err, HasSubstr(mapper == "codemasters" ? "Mapper: Codemasters"
                                           : mapper == "korean"    ? "Mapper: Korean"
                                                                   : "Mapper: MSX (8 KiB pages)"));
            EXPECT_THAT(run.out, HasSubstr("\nVerified: Mapped Game"));
            EXPECT_EQ(file_bytes(image), rom);
        }
    }
}

TEST_F(CliEndToEnd, AnUnreadableDatIsReportedAndTheDumpGoesOn) {
    DataHome home;
    SimMount mount("md", kestrel::test::md_cartridge(128 * 1024, 0x12345678), "CLI BAD DAT");
    ASSERT_TRUE(mount.mounted()) << mount.error();
    const std::string bad = mount.folder().file("bad.dat");
    // The parenthesis opened here is never closed, so the parser reaches the end of the file
    // inside a block. The second DAT, gone.dat, is never made at all.
    std::ofstream(bad) << "clrmamepro (\n name \"broken\"\n";
    const CliResult run =
        run_cli({"dump", "--console", "md", "--size", "128K", "--dat", bad, "--dat",
                 mount.folder().file("gone.dat"), "-o", mount.folder().file("x.md")});
    // For a dump an unreadable DAT is only a warning, since the image can be saved without it. The
    // listing by "dats" is stricter and fails when a DAT named with --dat cannot be read.
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(run.err, HasSubstr("DAT not read: " + bad + ":"));
    EXPECT_THAT(run.err, HasSubstr("DAT not read: " + mount.folder().file("gone.dat") + ": "));
}

TEST_F(CliEndToEnd, AnUnstableCartridgeFailsWithTheAdviceAndNoFile) {
    DataHome home;
    SimMount mount("md", kestrel::test::md_cartridge(256 * 1024, 0x12345678), "CLI UNSTABLE",
                   {"--unstable-reads", "4096"});
    ASSERT_TRUE(mount.mounted()) << mount.error();
    const std::vector<std::uint8_t> old_image(512, 0x77);
    std::filesystem::create_directory(mount.folder().file("images"));
    const std::string image = mount.folder().write_file("images/old.md", old_image);

    const CliResult text = run_cli({"dump", "--console", "md", "--size", "256K", "-o", image});
    EXPECT_EQ(text.status, 1);
    // The count and the address change from run to run, so a pattern stands in for them. It wants
    // a count of at least 1, takes "1 byte differs" as well as "5 bytes differ", and expects eight
    // hex digits in the address.
    EXPECT_THAT(text.err, ::testing::ContainsRegex(
                              "the cartridge read differently the second time: [1-9][0-9]* "
                              "bytes? differs?, the first at 0x[0-9a-f]{8}; nothing was saved"));
    EXPECT_THAT(text.err, HasSubstr("Clean the cartridge's contacts"));
    EXPECT_EQ(file_bytes(image), old_image);

    const CliResult report =
        run_cli({"dump", "--console", "md", "--size", "256K", "-o", image, "--json"});
    EXPECT_EQ(report.status, 1);
    const json parsed = json::parse(report.out);
    // Here the report's `error` is a fixed word for scripts to compare and not the sentence from
    // the text; the details are in an object of their own.
    EXPECT_EQ(parsed["error"], "unstable");
    EXPECT_GT(parsed["unstable"]["differing_bytes"].get<int>(), 0);
    EXPECT_EQ(folder_entries(mount.folder().file("images")), std::vector<std::string>{"old.md"});
}

// A synthetic 1 MiB MD image whose header's checksum is right.
std::vector<std::uint8_t> md_with_checksum() {
    std::vector<std::uint8_t> image = kestrel::test::md_image(1u << 20);
    // The header holds the address of the last byte, not the size: 1048576 - 1 = 0xFFFFF for 1
    // MiB.
    kestrel::test::put_be32(image, 0x1A4, (1u << 20) - 1);
    kestrel::test::put_be16(image, 0x18E, kestrel::md_checksum(image.data(), 1u << 20));
    return image;
}

TEST_F(CliEndToEnd, ADirtyDataLineSettlesAndTheChecksumVouchesForTheExactImage) {
    // The empty data folder keeps the DATs of whoever runs the tests out of it, so the checksum is
    // the only thing besides the second read that could vouch for the image.
    DataHome home;
    const std::vector<std::uint8_t> rom = md_with_checksum();
    // The number before the colon is the data line, and the diagnosis has to find it again as D3.
    SimMount mount("md", rom, "CLI DIRTY", {"--data-line", "3:0.0001"});
    ASSERT_TRUE(mount.mounted()) << mount.error();
    const std::string image = mount.folder().file("dirty.md");
    const CliResult run =
        run_cli({"dump", "--console", "md", "--size", "1M", "-o", image, "--json"});
    ASSERT_EQ(run.status, 0) << run.err << run.out;
    const json parsed = json::parse(run.out);
    EXPECT_EQ(parsed["image"]["vouched_by"], "checksum");
    EXPECT_GT(parsed["settled"]["pieces"].get<int>(), 0);
    // A piece is settled by reading it again, so there must be at least one reread for each piece.
    EXPECT_GE(parsed["settled"]["rereads"].get<int>(), parsed["settled"]["pieces"].get<int>());
    // Asserted, because taking element 0 of an empty array in a const json value is undefined
    // behaviour.
    ASSERT_FALSE(parsed["diagnosis"]["suspects"].empty());
    EXPECT_EQ(parsed["diagnosis"]["suspects"][0]["line"], "D3");
    EXPECT_EQ(parsed["diagnosis"]["suspects"][0]["contact"], "A29");
    // The faulty line must leave no trace: after settling, the file equals the image that was
    // mounted.
    EXPECT_EQ(file_bytes(image), rom);
}

TEST_F(CliEndToEnd, AStuckDataLineIsNotVouchedForByTheSecondRead) {
    DataHome home;
    // A line stuck at one level gives the same wrong bytes at every read. Two equal reads
    // therefore prove nothing, and the fault has to show in other ways, such as the header's
    // checksum, which is right in the source image.
    SimMount mount("md", md_with_checksum(), "CLI STUCK", {"--stuck-data", "11:1"});
    ASSERT_TRUE(mount.mounted()) << mount.error();
    const std::string image = mount.folder().file("stuck.md");
    const CliResult text = run_cli({"dump", "--console", "md", "--size", "1M", "-o", image});
    EXPECT_EQ(text.status, 1);
    EXPECT_THAT(text.err, HasSubstr("the second read does not vouch for it"));
    // The diagnosis goes to the standard output even though the run fails, while the reason for
    // the failure is on the error output.
    EXPECT_THAT(text.out, HasSubstr("D11"));
    EXPECT_FALSE(std::filesystem::exists(image));

    const CliResult report =
        run_cli({"dump", "--console", "md", "--size", "1M", "-o", image, "--json"});
    EXPECT_EQ(report.status, 1);
    const json parsed = json::parse(report.out);
    EXPECT_EQ(parsed["error"], "unstable");
    // Although the error is called "unstable", the two reads did agree; this field lets a script
    // tell such a case from reads that differ.
    EXPECT_EQ(parsed["unstable"]["reads_agree"], true);
    ASSERT_FALSE(parsed["diagnosis"]["suspects"].empty());
    EXPECT_EQ(parsed["diagnosis"]["suspects"][0]["line"], "D11");
    EXPECT_FALSE(std::filesystem::exists(image));
}

TEST_F(CliEndToEnd, NoSecondReadReadsOnceAndSaysNothingVouched) {
    DataHome home;
    // The unstable cartridge shows it: one read leaves nothing to differ from.
    const auto rom = kestrel::test::md_cartridge(128 * 1024, 0x12345678);
    SimMount mount("md", rom, "CLI ONCE", {"--unstable-reads", "4096"});
    ASSERT_TRUE(mount.mounted()) << mount.error();
    const CliResult run = run_cli({"dump", "--console", "md", "--size", "128K", "--no-second-read",
                                   "-o", mount.folder().file("once.md"), "--json"});
    // The run succeeds on a cartridge that fails with two reads. The file's bytes are not compared
    // with `rom`, since unstable reads may have changed some.
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(json::parse(run.out)["image"]["vouched_by"], "nothing");
    EXPECT_THAT(run.err, Not(HasSubstr("second time")));
}

TEST_F(CliEndToEnd, DatsListsTheDataFoldersAndTheGivenDats) {
    DataHome home;
    const auto rom = kestrel::test::md_cartridge(128 * 1024, 0x12345678);
    const std::string kept =
        home.write_dat(home.dat_folder() + "/Sega - Mega Drive.dat", "Kept", "Kept.md", rom);
    const std::string broken = home.dat_folder() + "/broken.xml";
    // The elements are left open, so this file in the data folder cannot be read as a DAT.
    std::ofstream(broken) << "<datafile><game>\n";
    const CliResult run = run_cli({"dats", "--json"});
    // An unreadable file that merely lies in the data folder is listed but does not make the
    // command fail, unlike one named with --dat.
    ASSERT_EQ(run.status, 0) << run.err;
    const json parsed = json::parse(run.out);
    EXPECT_EQ(parsed["folder"], home.dat_folder());
    // The path is pasted into the JSON text without escaping, which works as long as it has no
    // quote or backslash in it.
    EXPECT_EQ(parsed["dats"], json::parse(R"j([{"file": ")j" + kept + R"j(",
        "name": "Kestrel CLI DAT", "version": "2.5", "entries": 1, "consoles": ["md"],
        "verifies_anything": true, "entries_not_read": 0, "not_read": []}])j"));
    ASSERT_EQ(parsed["unreadable"].size(), 1u);
    EXPECT_EQ(parsed["unreadable"][0]["file"], broken);

    const CliResult text = run_cli({"dats"});
    EXPECT_EQ(text.status, 0);
    EXPECT_THAT(text.out, HasSubstr("DAT: " + kept + "  \"Kestrel CLI DAT\" version \"2.5\""));
    EXPECT_THAT(text.out, HasSubstr("Not read: " + broken + ":"));
}

// A DAT the user names that cannot be read fails the listing; one named twice loads once.
TEST_F(CliEndToEnd, DatsFailsWhenANamedDatCannotBeRead) {
    DataHome home;
    const auto rom = kestrel::test::md_cartridge(128 * 1024, 0x12345678);
    const std::string kept =
        home.write_dat(home.dat_folder() + "/Sega - Mega Drive.dat", "Kept", "Kept.md", rom);
    // Leads out of the DAT folder to a file that is not there. The message must repeat the path as
    // it was given, with the ".." still in it.
    const std::string missing = home.dat_folder() + "/../missing.dat";

    // The same DAT is reachable three times here, twice by option and once through the data
    // folder, and still has to appear once.
    const CliResult twice = run_cli({"dats", "--dat", kept, "--dat", kept, "--json"});
    EXPECT_EQ(twice.status, 0) << twice.err;
    EXPECT_EQ(json::parse(twice.out)["dats"].size(), 1u);

    const CliResult run = run_cli({"dats", "--dat", missing, "--json"});
    EXPECT_EQ(run.status, 1);
    const json parsed = json::parse(run.out);
    EXPECT_EQ(parsed["status"], 1);
    EXPECT_THAT(parsed["error"].get<std::string>(), HasSubstr(missing));
    // The readable DAT is still listed when the named one fails, so the report stays useful next
    // to the error.
    EXPECT_EQ(parsed["dats"].size(), 1u);
    const CliResult text = run_cli({"dats", "--dat", home.dat_folder()});
    EXPECT_EQ(text.status, 1);
    EXPECT_THAT(text.out, HasSubstr("a folder, not a DAT file"));
    EXPECT_THAT(text.err, HasSubstr("1 of the DATs given with --dat was not read"));
}

// The MD cartridges here name no save memory in their header; kestrel-sim puts the --sram
// file's bytes on the odd bytes from 0x200001, where --ram-size finds them.
class CliSramEndToEnd : public CliEndToEnd {
  protected:
    // Makes 8 KiB in which neighbouring bytes differ and a shifted copy can be told apart. The
    // term i * 13 repeats every 256 bytes, and i >> 9 adds one for each 512. With seed 5, bytes 0
    // and 1 are 5 and 18, and byte 512 is 6 instead of 5. Sums wrap at 256, so two different seeds
    // give saves that differ at every position.
    static std::vector<std::uint8_t> save_pattern(std::uint8_t seed) {
        std::vector<std::uint8_t> bytes(8 * 1024);
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>(seed + i * 13 + (i >> 9));
        return bytes;
    }
};

TEST_F(CliSramEndToEnd, ReadGivesTheSaveInTheChosenLayout) {
    DataHome home;
    const auto save = save_pattern(5);
    // The save file needs a folder of its own, because it must exist before the simulator starts.
    // Declared before `mount`, the folder also outlives it.
    e2e::TempFolder sram;
    SimMount mount("md", kestrel::test::md_cartridge(256 * 1024, 0x13572468), "CLI SRAM",
                   {"--sram", sram.write_file("game.srm", save)});
    ASSERT_TRUE(mount.mounted()) << mount.error();

    // Without --layout: the bus view, the save bytes on the odd lane.
    const std::string bus = mount.folder().file("bus.srm");
    const CliResult text =
        run_cli({"sram", "read", "--console", "md", "--ram-size", "8K", "-o", bus});
    ASSERT_EQ(text.status, 0) << text.err;
    // The bus view is twice the save, 16384 bytes. Save byte i lands at 2 * i + 1, so bytes 5 and
    // 18 go to offsets 1 and 3, and the even offsets stay 0xFF.
    std::vector<std::uint8_t> bus_view(2 * save.size(), 0xFF);
    for (std::size_t i = 0; i < save.size(); ++i)
        bus_view[2 * i + 1] = save[i];
    EXPECT_EQ(file_bytes(bus), bus_view);
    EXPECT_THAT(text.out,
                HasSubstr("File CRC-32: " + crc_text(bus_view) + "\nLayout: odd-bytes\n"));

    const std::string padded = mount.folder().file("padded.srm");
    const CliResult report = run_cli({"sram", "read", "--console", "md", "--ram-size", "8192",
                                      "--layout", "doubled-padded", "-o", padded, "--json"});
    ASSERT_EQ(report.status, 0) << report.err;
    // Each save byte stands twice in a row, which fills the first 16384 bytes; the other 49152 of
    // the 64 KiB stay 0xFF.
    std::vector<std::uint8_t> expected(64 * 1024, 0xFF);
    for (std::size_t i = 0; i < save.size(); ++i)
        expected[2 * i] = expected[2 * i + 1] = save[i];
    EXPECT_EQ(file_bytes(padded), expected);
    const json parsed = json::parse(report.out);
    EXPECT_EQ(parsed["save"]["file"]["layout"], "doubled-padded");
    EXPECT_EQ(parsed["save"]["file"]["crc32"], crc_text(expected));
    EXPECT_EQ(parsed["device"]["label"], "CLI SRAM");

    // Without --ram-size there is nothing to go by, as the header names no save memory, so the
    // read has to fail rather than guess.
    const CliResult none = run_cli({"sram", "read", "--console", "md", "-o", bus});
    EXPECT_EQ(none.status, 1);
    EXPECT_THAT(none.err, HasSubstr("no save memory found on the cartridge"));
}

// A save file that cannot be made, or one to write that cannot be read, says why.
TEST_F(CliSramEndToEnd, AFileThatCannotBeMadeOrReadSaysWhy) {
    e2e::TempFolder sram;
    SimMount mount("md", kestrel::test::md_cartridge(256 * 1024, 0x13572468), "CLI SRAM CAUSE",
                   {"--sram", sram.write_file("game.srm", save_pattern(6))});
    ASSERT_TRUE(mount.mounted()) << mount.error();
    const std::string missing_folder = mount.folder().file("missing/game.srm");
    const std::string missing_file = mount.folder().file("none.srm");
    // The first message breaks off before the version, which is not known beforehand. For this
    // reason the checks below look for the beginning of the message and for the cause separately
    // instead of comparing whole lines.
    const struct {
        std::vector<std::string> arguments;
        std::string message;
        std::string cause;
    } cases[] = {
        {{"sram", "read", "--console", "md", "--ram-size", "8K", "-o", missing_folder},
         "the save file could not be saved to " + missing_folder +
             "; a file already there is as it was (the save is kept as version ",
         "no such folder"},
        {{"sram", "write", "--console", "md", "--ram-size", "8K", "--yes", missing_file},
         "the save file " + missing_file + " could not be read; nothing was written",
         "no such file"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        const CliResult text = run_cli(c.arguments);
        EXPECT_EQ(text.status, 1);
        EXPECT_THAT(text.err, HasSubstr("kestrel-cli: " + c.message));
        EXPECT_THAT(text.err, HasSubstr(". Cause: " + c.cause + "\n"));
        auto with_json = c.arguments;
        with_json.push_back("--json");
        const CliResult report = run_cli(with_json);
        EXPECT_EQ(report.status, 1);
        const json parsed = json::parse(report.out);
        EXPECT_THAT(parsed["error"].get<std::string>(), testing::StartsWith(c.message));
        EXPECT_EQ(parsed["cause"], c.cause);
    }
}

TEST_F(CliSramEndToEnd, WriteWithYesThenReadGivesTheNewSaveBack) {
    // A fresh data folder starts without stored saves, so the single version listed further down
    // has to come from this test's write.
    DataHome home;
    const auto old_save = save_pattern(5);
    const auto new_save = save_pattern(77);
    e2e::TempFolder sram;
    SimMount mount("md", kestrel::test::md_cartridge(256 * 1024, 0x13572468), "CLI SRAM",
                   {"--sram", sram.write_file("game.srm", old_save)});
    ASSERT_TRUE(mount.mounted()) << mount.error();
    const std::string file = mount.folder().write_file("new.srm", new_save);

    // A write replaces the cartridge's save, so without --yes it is refused like wrong usage, with
    // status 2.
    const CliResult asked = run_cli({"sram", "write", "--console", "md", "--ram-size", "8K", file});
    EXPECT_EQ(asked.status, 2);
    EXPECT_THAT(asked.err, HasSubstr("pass --yes"));

    const CliResult written =
        run_cli({"sram", "write", "--console", "md", "--ram-size", "8K", file, "--yes", "--json"});
    ASSERT_EQ(written.status, 0) << written.err;
    const json parsed = json::parse(written.out);
    // No --layout was given: the 8 KiB file is as large as the save memory and is taken as the
    // bare save bytes.
    EXPECT_EQ(parsed["save"]["layout"], "packed");
    EXPECT_EQ(parsed["save"]["crc32"], crc_text(new_save));
    // The cartridge's save went into the vault first, its own bytes under its SHA-1.
    const std::string backup = parsed["save"]["backup"]["sha1"];
    const json listed = json::parse(run_cli({"saves", "--json"}).out)["versions"];
    // Exactly one version: the refused run above stored nothing, and the write stored the old save
    // once.
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0]["source"], "before_write");
    EXPECT_EQ(file_bytes(listed[0]["file"]), old_save);
    EXPECT_EQ(listed[0]["sha1"], backup);

    // Read back as packed so that the file can be compared directly; the default layout would
    // spread the save over 16 KiB.
    const std::string read_back = mount.folder().file("read.srm");
    const CliResult read = run_cli({"sram", "read", "--console", "md", "--ram-size", "8K",
                                    "--layout", "packed", "-o", read_back});
    ASSERT_EQ(read.status, 0) << read.err;
    EXPECT_EQ(file_bytes(read_back), new_save);
}

TEST_F(CliSramEndToEnd, NoDumperEndsWithThree) {
    DataHome home;
    const CliResult read = run_cli({"sram", "read", "--console", "sms", "-o", "/tmp/x", "--json"});
    EXPECT_EQ(read.status, 3);
    EXPECT_EQ(json::parse(read.out)["status"], 3);
    // The test never makes /tmp/x, so a missing dumper has to be reported whatever the state of
    // that file.
    const CliResult write = run_cli({"sram", "write", "--console", "md", "/tmp/x", "--yes"});
    EXPECT_EQ(write.status, 3);
    EXPECT_THAT(write.err, HasSubstr("no dumper found"));
}

// The programs' runtime folder made one of the test's own (their dumper locks are made in
// it), put back as it was at the end.
class RuntimeFolder {
  public:
    explicit RuntimeFolder(std::string path) : path_(std::move(path)) {
        // The result is not checked, as a folder that is already there will do. Mode 0700 keeps it
        // to the user alone.
        mkdir(path_.c_str(), 0700);
        // The value is copied before setenv replaces it, since the pointer leads into the
        // environment. An empty optional means that the variable was not set at all, which the
        // destructor treats differently from an empty value.
        if (const char* old = std::getenv("XDG_RUNTIME_DIR"))
            old_ = old;
        setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
    }
    ~RuntimeFolder() {
        if (old_)
            setenv("XDG_RUNTIME_DIR", old_->c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
    }
    // What the lock file of the dumper mounted at mount_point says: the device number of the
    // mounted file system names it.
    std::string lock_record(const std::string& mount_point) const {
        // A mount point that cannot be examined and a lock file that does not exist both give an
        // empty string, so a caller can keep asking until a record appears.
        struct stat facts {};
        if (stat(mount_point.c_str(), &facts) != 0)
            return {};
        // The name has to be built just as the program builds it. A dumper mounted as device 0:57
        // has the lock file dumper-dev-0-57.lock.
        std::ifstream in(path_ + "/kestrel/dumper-dev-" + std::to_string(major(facts.st_dev)) +
                         "-" + std::to_string(minor(facts.st_dev)) + ".lock");
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

  private:
    std::string path_;
    std::optional<std::string> old_;
};

// The size fits the 512 KiB cartridges that the tests using this mount.
std::vector<std::string> sms_dump(const std::string& image) {
    return {"dump", "--console", "sms", "--size", "512K", "--no-second-read", "-o", image};
}

// Stops `dump` (SIGSTOP) once its lock record shows it holds the dumper; false when it
// let go of it before (a dump that ran to its end first).
bool stopped_while_holding(const CliProcess& dump, const RuntimeFolder& runtime,
                           const std::string& mount_point) {
    // The record is the program's name and its process number, each on its own line. It is
    // compared whole, so a half-written record or that of another dump does not count.
    const std::string mine = "kestrel-cli\n" + std::to_string(dump.pid()) + "\n";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Does not notice a dump that ended unseen: its record then never appears, and the loop runs
    // to the deadline before giving false. On true the dump stays stopped, and the caller has to
    // continue or kill it.
    while (std::chrono::steady_clock::now() < deadline) {
        if (runtime.lock_record(mount_point) == mine) {
            kill(dump.pid(), SIGSTOP);
            // Stopped, it cannot let go: a record still its own means it holds the dumper.
            if (runtime.lock_record(mount_point) == mine)
                return true;
            // It let go between the first look and the stop, so it is set going again; otherwise
            // the caller's finish() would wait for a stopped process.
            kill(dump.pid(), SIGCONT);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return false;
}

TEST_F(CliEndToEnd, TwoDumpsOfOneDumperBothSaveTheExactImage) {
    const auto rom = kestrel::test::sms_cartridge(512 * 1024, 0x12345678);
    SimMount mount("sms", rom, "CLI TWO");
    ASSERT_TRUE(mount.mounted()) << mount.error();
    const RuntimeFolder runtime(mount.folder().file("runtime"));
    const std::string first_image = mount.folder().file("first.sms");
    const std::string second_image = mount.folder().file("second.sms");

    // Side by side, as they come.
    for (int round = 0; round < 3; ++round) {
        CliProcess first(sms_dump(first_image));
        // Started before the first is waited for, so the two compete for the dumper. Whichever
        // comes second has to wait its turn and still succeed.
        CliProcess second(sms_dump(second_image));
        const CliResult first_run = first.finish();
        const CliResult second_run = second.finish();
        EXPECT_EQ(first_run.status, 0) << first_run.err;
        EXPECT_EQ(second_run.status, 0) << second_run.err;
        EXPECT_TRUE(file_bytes(first_image) == rom) << "round " << round;
        EXPECT_TRUE(file_bytes(second_image) == rom) << "round " << round;
    }

    // One surely comes while the other holds the dumper: the first is stopped there. It may
    // end before the test sees it holding; then it is tried again.
    bool waited = false;
    for (int attempt = 0; attempt < 5 && !waited; ++attempt) {
        // Images of earlier rounds are removed, or they could pass the comparison below for a dump
        // that wrote nothing.
        std::filesystem::remove(first_image);
        std::filesystem::remove(second_image);
        CliProcess first(sms_dump(first_image));
        if (!stopped_while_holding(first, runtime, mount.mount_point())) {
            // A missed chance is no failure, but the dump itself still has to succeed.
            EXPECT_EQ(first.finish().status, 0);
            continue;
        }
        CliProcess second(sms_dump(second_image));
        // The notice must name the process that really holds the dumper, so the first dump's
        // number is part of the expected text.
        waited = second.wait_for_error_text(
            "kestrel-cli: the dumper is in use by kestrel-cli "
            "(process " +
                std::to_string(first.pid()) + "); waiting for it, up to 60 s (Ctrl-C stops)\n",
            std::chrono::seconds(10));
        // Continued before anything is asserted: the second dump waits for the first, and neither
        // finish() could return while the first is stopped.
        kill(first.pid(), SIGCONT);
        const CliResult first_run = first.finish();
        const CliResult second_run = second.finish();
        ASSERT_TRUE(waited) << second_run.err;
        EXPECT_EQ(first_run.status, 0) << first_run.err;
        EXPECT_EQ(second_run.status, 0) << second_run.err;
        EXPECT_TRUE(file_bytes(first_image) == rom);
        EXPECT_TRUE(file_bytes(second_image) == rom);
        EXPECT_EQ(second_run.out.find("in use"), std::string::npos);  // results stay clean
    }
    // Fails if all five attempts missed the moment, so that the test cannot pass without having
    // seen one dump wait for the other.
    EXPECT_TRUE(waited) << "no dump was ever seen holding the dumper";
}

TEST_F(CliEndToEnd, ALockLeftByAKilledDumpIsFreeAgain) {
    const auto rom = kestrel::test::sms_cartridge(512 * 1024, 0x12345678);
    SimMount mount("sms", rom, "CLI KILLED");
    ASSERT_TRUE(mount.mounted()) << mount.error();
    const RuntimeFolder runtime(mount.folder().file("runtime"));
    const std::string image = mount.folder().file("after.sms");

    bool killed = false;
    for (int attempt = 0; attempt < 5 && !killed; ++attempt) {
        CliProcess holder(sms_dump(mount.folder().file("killed.sms")));
        if (!stopped_while_holding(holder, runtime, mount.mount_point())) {
            // This dump ended before it could be caught, so its result does not matter and another
            // is tried.
            holder.finish();
            continue;
        }
        const pid_t killed_id = holder.pid();
        // The holder is still stopped here, but SIGKILL ends a stopped process too, so no SIGCONT
        // is needed and it has no chance to release the lock by itself.
        holder.send(SIGKILL);
        const CliResult gone = holder.finish();
        EXPECT_FALSE(gone.exited);
        killed = true;
        // The file still names the dead holder; only its lock is gone.
        EXPECT_EQ(runtime.lock_record(mount.mount_point()),
                  "kestrel-cli\n" + std::to_string(killed_id) + "\n");
    }
    ASSERT_TRUE(killed) << "no dump was ever seen holding the dumper";

    const auto started = std::chrono::steady_clock::now();
    const CliResult after = run_cli(sms_dump(image));
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_THAT(after.err, Not(HasSubstr("in use")));
    // A dump that took the old record for a live holder would wait for up to 60 seconds. Ending in
    // less than 30, and without the notice, shows that it went straight on.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(30));
    EXPECT_TRUE(file_bytes(image) == rom);
}

}  // namespace
}  // namespace kestrel::cli::test
