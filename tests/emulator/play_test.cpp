// kestrel-cli play end to end. With Debian's mednafen on a virtual display (Xvfb) and the
// project's test ROM, which XORs every save byte with 0x5A: played from kestrel-sim with
// --write-back, the vault keeps the save from before and the one after, and the simulated
// cartridge's battery the new one; a ROM file Kestrel never dumped plays with a save the vault
// keeps. With a stand-in for mednafen (a python3 script doing the same to its save file, then
// waiting for the test's word): the cartridge swapped while playing is refused, and so is a
// second play of the game. A missing emulator is named.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>
#include <thread>

#include "tests/cli/cli_process.h"
#include "tests/e2e/sim_mount.h"
#include "tests/emulator/save_xor.h"
#include "tests/support/archive_builder.h"
#include "tests/support/cartridge_builder.h"
#include "tests/support/file_contents.h"
#include "tests/support/scoped_variable.h"

namespace kestrel::emulator::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace cli::test;  // kestrel-cli runs, and the files they wrote
using kestrel::test::ScopedVariable;
using nlohmann::json;
using ::testing::HasSubstr;

constexpr std::chrono::seconds kStartTimeout{90};
// The test ROM is done within its first frame; this is a hundred frames and more.
constexpr std::chrono::seconds kPlayFor{2};
// What mednafen prints once the emulation runs.
constexpr char kRunning[] = "Destination Rectangle";
constexpr char kPlaying[] = "its save comes back when it ends";

// The process ids whose parent is `parent`.
std::vector<pid_t> children_of(pid_t parent) {
    std::vector<pid_t> children;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        std::ifstream stat(entry.path() / "stat");
        std::string line;
        std::getline(stat, line);
        const std::size_t close = line.rfind(')');
        if (close == std::string::npos)
            continue;
        std::istringstream rest(line.substr(close + 2));
        char state = 0;
        pid_t ppid = 0;
        rest >> state >> ppid;
        if (ppid == parent)
            children.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return children;
}

// The vault's versions, newest first, from saves --json.
json vault_versions() {
    return json::parse(run_cli({"saves", "--json"}).out)["versions"];
}

class Play : public ::testing::Test {
  protected:
    // Only this program's own mounts answer the drive scans; the cases that play a ROM file
    // need no dumper, so FUSE is asked for by those that do.
    static void SetUpTestSuite() { e2e::keep_to_own_mounts(); }

    void SetUp() override {
        data_.emplace("XDG_DATA_HOME", folder_.file("data"));
        home_.emplace("HOME", folder_.file("home"));
        // The locks of the game played and of the dumper: the test's own, so that a play on
        // the same machine (the same test ROM played by another run) is not this one's.
        runtime_.emplace("XDG_RUNTIME_DIR", folder_.file("runtime"));
        std::filesystem::create_directories(folder_.file("runtime"));
        std::filesystem::permissions(folder_.file("runtime"), std::filesystem::perms::owner_all);
        mednafen_.emplace("MEDNAFEN_HOME", folder_.file("mednafen"));
        std::filesystem::create_directories(folder_.file("home"));
        std::filesystem::create_directories(folder_.file("mednafen"));
    }

    // Why a test with the real mednafen cannot run here, if it cannot.
    static std::optional<std::string> mednafen_missing() {
        const std::string mednafen = KESTREL_MEDNAFEN_PROGRAM;
        if (mednafen.empty() || access(mednafen.c_str(), X_OK) != 0)
            return std::string("mednafen is not installed (scripts/install-deps.sh installs it)");
        if (std::string(KESTREL_MD_TEST_ROM).empty() ||
            !std::filesystem::exists(KESTREL_MD_TEST_ROM))
            return std::string(
                "the MD test ROM was not assembled: binutils-m68k-linux-gnu was "
                "missing when the build was configured");
        if (!std::getenv("DISPLAY"))
            return std::string("no display: the test runs under xvfb-run (package xvfb)");
        return std::nullopt;
    }

    // A folder holding the stand-in as "mednafen", first on PATH.
    void use_stand_in() {
        const std::string bin = folder_.file("bin");
        std::filesystem::create_directories(bin);
        std::filesystem::copy_file(KESTREL_STAND_IN_MEDNAFEN, bin + "/mednafen");
        path_.emplace("PATH", bin + ":" + std::getenv("PATH"));
    }

    // Waits for mednafen's emulation to run under `play`, lets it play, then quits it as its
    // window's close does.
    static void quit_mednafen_after_a_while(CliProcess& play) {
        ASSERT_TRUE(play.wait_for_error_text(kRunning, kStartTimeout));
        std::this_thread::sleep_for(kPlayFor);
        const std::vector<pid_t> emulators = children_of(play.pid());
        ASSERT_EQ(emulators.size(), 1u);
        kill(emulators.front(), SIGTERM);
    }

    e2e::TempFolder folder_;
    std::optional<ScopedVariable> data_, home_, runtime_, mednafen_, path_;
};

TEST_F(Play, FromTheDumperWithWriteBackKeepsBothSavesAndPutsTheNewOneOnTheCartridge) {
    if (auto reason = mednafen_missing())
        GTEST_SKIP() << *reason;
    if (auto reason = e2e::fuse_unavailable_reason())
        GTEST_SKIP() << *reason;
    const Bytes save = save_pattern();
    const std::string battery = folder_.write_file("battery.sav", save);
    e2e::SimMount mount("md", file_bytes(KESTREL_MD_TEST_ROM), "PLAY", {"--sram", battery});
    ASSERT_TRUE(mount.mounted()) << mount.error();
    const std::string drive = drive_of(mount);
    ASSERT_FALSE(drive.empty());
    const ScopedVariable quiet("SDL_AUDIODRIVER", "dummy");

    // Nothing vouches for the test ROM (its header's checksum is 0): --yes plays it.
    CliProcess play({"play", "--console", "md", "--drive", drive, "--emulator", "mednafen",
                     "--emulator-args", "-sound 0 {rom}", "--yes", "--write-back", "--json"});
    quit_mednafen_after_a_while(play);
    const CliResult result = play.finish();
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    const json report = json::parse(result.out);
    EXPECT_EQ(report["image"]["dumped"], true);
    EXPECT_EQ(report["before"]["source"], "cartridge");
    EXPECT_EQ(report["after"]["source"], "play:mednafen");
    EXPECT_EQ(report["write_back"]["outcome"], "written");
    EXPECT_EQ(report["write_back"]["save"]["sha1"], report["after"]["sha1"]);
    EXPECT_EQ(report["write_back"]["save"]["backup"]["source"], "before_write");
    EXPECT_EQ(file_bytes(report["before"]["file"]), save);
    EXPECT_EQ(file_bytes(report["after"]["file"]), xored(save));
    // Before the write, the cartridge's save was kept once more, as before_write.
    const json versions = vault_versions();
    ASSERT_EQ(versions.size(), 3u) << versions.dump();
    EXPECT_EQ(versions[0]["source"], "before_write");
    EXPECT_EQ(versions[0]["sha1"], report["before"]["sha1"]);

    ASSERT_EQ(mount.stop(SIGTERM), 0);
    EXPECT_EQ(file_bytes(battery), xored(save));
}

TEST_F(Play, ARomFileKestrelNeverDumpedPlaysAndItsSaveIsKept) {
    if (auto reason = mednafen_missing())
        GTEST_SKIP() << *reason;
    const ScopedVariable quiet("SDL_AUDIODRIVER", "dummy");
    const std::string rom = folder_.file("Save Xor.md");
    std::filesystem::copy_file(KESTREL_MD_TEST_ROM, rom);

    CliProcess play({"play", "--rom", rom, "--emulator", "mednafen", "--emulator-args",
                     "-sound 0 {rom}", "--json"});
    quit_mednafen_after_a_while(play);
    const CliResult result = play.finish();
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    const json report = json::parse(result.out);
    EXPECT_EQ(report["image"]["path"], rom);
    EXPECT_EQ(report["before"], nullptr);
    // No dumper, no terminal: the save stays in the vault, and the message says how to write it.
    EXPECT_EQ(report["write_back"]["outcome"], "not_asked");
    EXPECT_THAT(result.err, HasSubstr("sram write --console md --version " +
                                      report["after"]["id"].get<std::string>()));
    // The header names the game and its save memory's size; mednafen's blank save, XORed.
    EXPECT_EQ(report["after"]["game"], "SAVE XOR TEST GM 00000000-00");
    const Bytes kept = file_bytes(report["after"]["file"]);
    ASSERT_EQ(kept.size(), kSaveBytes);
    EXPECT_TRUE(kept == Bytes(kSaveBytes, 0xFF ^ kXor) || kept == Bytes(kSaveBytes, kXor))
        << int{kept[0]};
    EXPECT_EQ(vault_versions().size(), 1u);
}

// A zipped ROM, as collectors keep them: the game is found from the image inside, mednafen
// loads the archive, and the save it leaves under the archive's name comes back.
TEST_F(Play, ARomInAZipPlaysAndItsSaveIsKept) {
    if (auto reason = mednafen_missing())
        GTEST_SKIP() << *reason;
    const ScopedVariable quiet("SDL_AUDIODRIVER", "dummy");
    const std::string zip = folder_.file("Save Xor.zip");
    kestrel::test::write_archive(zip, "zip", "zip:compression=deflate",
                                 {{"Save Xor.md", file_bytes(KESTREL_MD_TEST_ROM)}});

    CliProcess play({"play", "--rom", zip, "--emulator", "mednafen", "--emulator-args",
                     "-sound 0 {rom}", "--json"});
    quit_mednafen_after_a_while(play);
    const CliResult result = play.finish();
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    const json report = json::parse(result.out);
    EXPECT_EQ(report["image"]["path"], zip);
    ASSERT_TRUE(report["after"].is_object()) << result.out << result.err;
    EXPECT_EQ(report["after"]["game"], "SAVE XOR TEST GM 00000000-00");
    const Bytes kept = file_bytes(report["after"]["file"]);
    ASSERT_EQ(kept.size(), kSaveBytes);
    EXPECT_TRUE(kept == Bytes(kSaveBytes, 0xFF ^ kXor) || kept == Bytes(kSaveBytes, kXor))
        << int{kept[0]};
}

// A DAT lists the test ROM: no question before it is played, and the image dumped is
// played again from the history.
TEST_F(Play, TheCartridgeSwappedWhilePlayingIsNotWrittenAndASecondPlayIsRefused) {
    if (auto reason = e2e::fuse_unavailable_reason())
        GTEST_SKIP() << *reason;
    if (std::string(KESTREL_MD_TEST_ROM).empty() || access("/usr/bin/python3", X_OK) != 0)
        GTEST_SKIP() << "the stand-in needs python3 and the MD test ROM (binutils-m68k-linux-gnu)";
    use_stand_in();
    const std::string go = folder_.file("go");
    const ScopedVariable word("PLAY_TEST_GO", go);
    const Bytes rom = file_bytes(KESTREL_MD_TEST_ROM);
    const std::string dat = folder_.file("save-xor.dat");
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08lx", crc32(0, rom.data(), static_cast<uInt>(rom.size())));
    std::ofstream(dat) << "clrmamepro ( name \"Test DAT\" version \"1\" )\n"
                       << "game ( name \"Save Xor\" rom ( name \"Save Xor.md\" size " << rom.size()
                       << " crc " << crc << " ) )\n";
    const Bytes save = save_pattern();
    const std::string battery = folder_.write_file("battery.sav", save);
    std::optional<e2e::SimMount> mount;
    mount.emplace("md", rom, "PLAY", std::vector<std::string>{"--sram", battery});
    ASSERT_TRUE(mount->mounted()) << mount->error();
    const std::string drive = drive_of(*mount);

    CliProcess play({"play", "--drive", drive, "--emulator", "mednafen", "--dat", dat,
                     "--write-back", "--json"});
    ASSERT_TRUE(play.wait_for_error_text(kPlaying, kStartTimeout));
    // The same game from its image, while the first play runs: refused, naming the first.
    const std::string image = folder_.file("data/kestrel/library/Save Xor.md");
    const CliResult second = run_cli({"play", "--rom", image, "--emulator", "mednafen"});
    EXPECT_EQ(second.status, 1);
    EXPECT_THAT(second.err, HasSubstr("Save Xor is being played already by kestrel-cli (process " +
                                      std::to_string(play.pid()) + ")"));

    // Another cartridge goes in before the game ends.
    ASSERT_EQ(mount->stop(SIGTERM), 0);
    const std::string other_battery = folder_.write_file("other.sav", save);
    mount.emplace("md", kestrel::test::md_cartridge(128 * 1024, 0x12345678), "PLAY",
                  std::vector<std::string>{"--sram", other_battery, "--sram-size", "8192"});
    ASSERT_TRUE(mount->mounted()) << mount->error();
    ASSERT_EQ(drive_of(*mount), drive);
    std::ofstream(go).put('\n');

    const CliResult result = play.finish();
    EXPECT_EQ(result.status, 1) << result.err;
    const json report = json::parse(result.out);
    EXPECT_EQ(report["image"]["dumped"], true);
    EXPECT_EQ(report["image"]["vouched_by"], "dat");
    EXPECT_EQ(report["write_back"]["outcome"], "other_cartridge");
    const std::string after = report["after"]["id"];
    EXPECT_THAT(report["error"].get<std::string>(),
                HasSubstr("not Save Xor that was played: nothing was written"));
    EXPECT_THAT(report["error"].get<std::string>(),
                HasSubstr("sram write --console md --version " + after));
    EXPECT_EQ(file_bytes(report["after"]["file"]), xored(save));
    ASSERT_EQ(mount->stop(SIGTERM), 0);
    EXPECT_EQ(file_bytes(other_battery), save);
    EXPECT_EQ(file_bytes(battery), save);

    // The game's cartridge back in: its image comes from the history, and the save it has
    // now goes to the emulator and back.
    mount.emplace("md", rom, "PLAY", std::vector<std::string>{"--sram", battery});
    ASSERT_TRUE(mount->mounted()) << mount->error();
    const CliResult again = run_cli({"play", "--drive", drive, "--emulator", "mednafen", "--dat",
                                     dat, "--write-back", "--json"});
    ASSERT_EQ(again.status, 0) << again.out << again.err;
    const json replayed = json::parse(again.out);
    EXPECT_EQ(replayed["image"]["path"], image);
    EXPECT_EQ(replayed["image"]["dumped"], false);
    EXPECT_EQ(replayed["write_back"]["outcome"], "written");
    ASSERT_EQ(mount->stop(SIGTERM), 0);
    EXPECT_EQ(file_bytes(battery), xored(save));
}

TEST_F(Play, ASignalWithNoOneToAskStopsTheEmulatorAndItsSaveIsStillTaken) {
    if (std::string(KESTREL_MD_TEST_ROM).empty() || access("/usr/bin/python3", X_OK) != 0)
        GTEST_SKIP() << "the stand-in needs python3 and the MD test ROM (binutils-m68k-linux-gnu)";
    use_stand_in();
    const ScopedVariable word("PLAY_TEST_GO", folder_.file("never"));
    const std::string rom = folder_.file("game.md");
    std::filesystem::copy_file(KESTREL_MD_TEST_ROM, rom);
    // mednafen's own save of the game, which the vault has none of: the header tells its size.
    const Bytes save = save_pattern();
    Bytes bus_view(2 * save.size(), 0xFF);
    for (std::size_t i = 0; i < save.size(); ++i)
        bus_view[2 * i + 1] = save[i];
    std::filesystem::create_directories(folder_.file("mednafen/sav"));
    const std::string file = folder_.write_file("mednafen/sav/game.sav", bus_view);

    CliProcess play({"play", "--rom", rom, "--emulator", "mednafen", "--json"});
    ASSERT_TRUE(play.wait_for_error_text(kPlaying, kStartTimeout));
    const auto deadline = std::chrono::steady_clock::now() + kStartTimeout;
    while (file_bytes(file) == bus_view && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    play.send(SIGINT);
    const CliResult result = play.finish();
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    EXPECT_THAT(result.err, HasSubstr("Stopping mednafen; its save is taken when it ends"));
    const json report = json::parse(result.out);
    EXPECT_EQ(report["emulator_end"]["crashed"], true);
    EXPECT_EQ(report["emulator_end"]["code"], SIGTERM);
    EXPECT_EQ(report["before"], nullptr);
    EXPECT_EQ(report["after"]["source"], "play:mednafen");
    EXPECT_EQ(file_bytes(report["after"]["file"]), xored(save));
}

TEST_F(Play, ASaveTheGameLeftAsItWasIsNoNewVersion) {
    if (std::string(KESTREL_MD_TEST_ROM).empty() || access("/usr/bin/python3", X_OK) != 0)
        GTEST_SKIP() << "the stand-in needs python3 and the MD test ROM (binutils-m68k-linux-gnu)";
    use_stand_in();
    const std::string rom = folder_.file("game.md");
    std::filesystem::copy_file(KESTREL_MD_TEST_ROM, rom);
    std::filesystem::create_directories(folder_.file("mednafen/sav"));
    const Bytes file = Bytes(16 * 1024, 0xA5);
    folder_.write_file("mednafen/sav/game.sav", file);

    const CliResult result = run_cli({"play", "--rom", rom, "--emulator", "mednafen",
                                      "--emulator-args", "--leave-save {rom}", "--json"});
    ASSERT_EQ(result.status, 0) << result.out << result.err;
    const json report = json::parse(result.out);
    EXPECT_EQ(report["save"], "unchanged");
    EXPECT_EQ(report["after"], nullptr);
    EXPECT_EQ(report["command_line"][1], "--leave-save");
    EXPECT_THAT(result.err, HasSubstr("The game left its save as it was; nothing new to keep"));
    EXPECT_TRUE(vault_versions().empty());
}

TEST_F(Play, AMissingEmulatorIsNamed) {
    const std::string empty = folder_.file("empty");
    std::filesystem::create_directories(empty);
    const ScopedVariable path("PATH", empty);
    if (access("/usr/games/blastem", X_OK) == 0 || access("/usr/local/games/blastem", X_OK) == 0)
        GTEST_SKIP() << "BlastEm is installed in a games folder here";
    const std::string rom =
        folder_.write_file("game.md", kestrel::test::md_cartridge(128 * 1024, 1));

    const CliResult result = run_cli({"play", "--rom", rom, "--emulator", "blastem", "--json"});
    EXPECT_EQ(result.status, 1);
    const json report = json::parse(result.out);
    EXPECT_THAT(report["error"].get<std::string>(),
                HasSubstr("blastem is not installed: it was looked for on PATH and as a Flatpak"));
    EXPECT_EQ(report["command_line"], json::array());
    EXPECT_TRUE(vault_versions().empty());

    // A program of that name that cannot be started.
    std::ofstream(empty + "/blastem") << "not a program\n";
    const CliResult refused = run_cli({"play", "--rom", rom, "--emulator", "blastem", "--json"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_THAT(
        json::parse(refused.out)["error"].get<std::string>(),
        HasSubstr("blastem could not be started (" + empty + "/blastem: Permission denied)"));
}

}  // namespace
}  // namespace kestrel::emulator::test
