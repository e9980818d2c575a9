// Kestrel's save files in a real emulator. kestrel-cli reads the save memory of kestrel-sim
// (holding a test program assembled from tests/emulator/*.s) in its default layout; mednafen
// runs that program on the save, which XORs every save byte with 0x5A; the save mednafen
// writes must show the cartridge's bytes XORed, and written back with sram write it must put
// them on the simulated cartridge, which keeps them in its battery file once unmounted.
// A dump kept as a TorrentZip archive runs in mednafen straight from the archive.
// The same through the save vault: the read's version exported to mednafen's own default
// name under a home of the test's own, mednafen's save imported and written back by version.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>

#include "tests/cli/cli_process.h"
#include "tests/e2e/own_dumper_test.h"
#include "tests/e2e/sim_mount.h"
#include "tests/emulator/mednafen_run.h"
#include "tests/emulator/save_xor.h"
#include "tests/support/archive_builder.h"
#include "tests/support/file_contents.h"

namespace kestrel::emulator::test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using namespace cli::test;  // kestrel-cli runs, and the files they wrote

// The programs are done within their first frame; this is a hundred frames and more.
constexpr std::chrono::seconds kRunFor{2};

struct Console {
    const char* name;      // kestrel-cli's and kestrel-sim's
    const char* rom;       // the assembled test program
    const char* rom_name;  // the file mednafen loads, whose name its save takes
    std::vector<std::string> sim_options;
    // The save file mednafen writes for a cartridge save of `save`.
    Bytes (*emulator_file)(const Bytes& save);
};

// MD, odd bytes 0x200001-0x203FFF: the bus view, 16 KiB, the even bytes 0xFF.
Bytes md_file(const Bytes& save) {
    Bytes file(2 * save.size(), 0xFF);
    for (std::size_t i = 0; i < save.size(); ++i)
        file[2 * i + 1] = save[i];
    return file;
}

// SMS: 32 KiB, the RAM's 8 KiB and then what Kestrel's file held past it, 0xFF.
Bytes sms_file(const Bytes& save) {
    Bytes file = save;
    file.resize(32 * 1024, 0xFF);
    return file;
}

const Console kMd = {"md", KESTREL_MD_TEST_ROM, "game.md", {}, md_file};
const Console kSms = {"sms", KESTREL_SMS_TEST_ROM, "game.sms", {"--sram-size", "8192"}, sms_file};

// Why the test cannot run here, if it cannot.
std::optional<std::string> missing(const Console& console) {
    const std::string mednafen = KESTREL_MEDNAFEN_PROGRAM;
    if (mednafen.empty() || access(mednafen.c_str(), X_OK) != 0)
        return std::string("mednafen is not installed (scripts/install-deps.sh installs it)");
    if (std::string(console.rom).empty() || !std::filesystem::exists(console.rom)) {
        return std::string("the ") + console.name +
               " test program was not assembled: binutils-m68k-linux-gnu and binutils-z80 "
               "were missing when the build was configured";
    }
    return std::nullopt;
}

// Only this program's own mounts answer the drive scans.
class MednafenSave : public e2e::OwnDumperTest {
  protected:
    void run_through_mednafen(const Console& console) {
        if (auto reason = missing(console))
            GTEST_SKIP() << *reason;

        const Bytes save = save_pattern();
        e2e::TempFolder folder;
        const std::string battery = folder.write_file("battery.sav", save);
        std::vector<std::string> options = console.sim_options;
        options.insert(options.end(), {"--sram", battery});
        e2e::SimMount mount(console.name, file_bytes(console.rom), "MEDNAFEN", options);
        ASSERT_TRUE(mount.mounted()) << mount.error();

        setenv("XDG_DATA_HOME", folder.file("data").c_str(), 1);  // the vault's folder
        // Read SRAM in the default layout, straight into mednafen's save folder.
        const std::string home = folder.file("mednafen");
        std::filesystem::create_directories(home + "/sav");
        const std::string rom_stem = std::filesystem::path(console.rom_name).stem().string();
        const std::string save_file = home + "/sav/" + rom_stem + ".sav";
        const CliResult read =
            run_cli({"sram", "read", "--console", console.name, "-o", save_file});
        ASSERT_EQ(read.status, 0) << read.err;
        ASSERT_EQ(file_bytes(save_file), console.emulator_file(save));

        const std::string rom = folder.file(console.rom_name);
        std::filesystem::copy_file(console.rom, rom);
        const MednafenRun run = run_mednafen(KESTREL_MEDNAFEN_PROGRAM, home, rom, kRunFor);
        ASSERT_FALSE(run.ended_by_itself) << "mednafen did not run the game:\n" << run.output;
        ASSERT_TRUE(run.quit_when_told) << "mednafen did not quit on SIGTERM:\n" << run.output;
        ASSERT_EQ(file_bytes(save_file), console.emulator_file(xored(save))) << run.output;

        // Write SRAM takes mednafen's file as it is.
        const CliResult written =
            run_cli({"sram", "write", "--console", console.name, save_file, "--yes", "--json"});
        ASSERT_EQ(written.status, 0) << written.out << written.err;
        const nlohmann::json report = nlohmann::json::parse(written.out);
        EXPECT_EQ(report["save"]["bytes"], kSaveBytes);
        EXPECT_EQ(report["save"]["filled"], 0);

        ASSERT_EQ(mount.stop(SIGTERM), 0);
        EXPECT_EQ(file_bytes(battery), xored(save));
    }
};

// How the ROM is given to mednafen and to --rom.
enum class RomFile {
    Plain,
    Zipped,  // "game.zip" holding the ROM: mednafen names the save after the archive and the
             // MD5 of the ROM inside it
};

// The vault's way: sram read keeps a version, saves export puts it where mednafen looks by
// default ("<name>.<MD5 of the ROM>.sav" in ~/.mednafen/sav), saves import keeps what
// mednafen wrote, and sram write --version puts that on the cartridge.
void vault_through_mednafen(const Console& console, RomFile given = RomFile::Plain) {
    if (auto reason = missing(console))
        GTEST_SKIP() << *reason;
    const Bytes save = save_pattern();
    e2e::TempFolder folder;
    const std::string battery = folder.write_file("battery.sav", save);
    std::vector<std::string> options = console.sim_options;
    options.insert(options.end(), {"--sram", battery});
    e2e::SimMount mount(console.name, file_bytes(console.rom), "MEDNAFEN", options);
    ASSERT_TRUE(mount.mounted()) << mount.error();
    const std::string home = folder.file("home");
    std::filesystem::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", folder.file("data").c_str(), 1);
    unsetenv("MEDNAFEN_HOME");
    std::string rom = folder.file(console.rom_name);
    std::filesystem::copy_file(console.rom, rom);
    if (given == RomFile::Zipped) {
        const std::string zip = folder.file("game.zip");
        kestrel::test::write_archive(zip, "zip", "zip:compression=deflate",
                                     {{console.rom_name, file_bytes(console.rom)}});
        std::filesystem::remove(rom);
        rom = zip;
    }

    const CliResult read = run_cli({"sram", "read", "--console", console.name, "--json"});
    ASSERT_EQ(read.status, 0) << read.out << read.err;
    const std::string id = nlohmann::json::parse(read.out)["save"]["version"]["id"];
    const CliResult exported =
        run_cli({"saves", "export", id, "--to", "mednafen", "--rom", rom, "--json"});
    ASSERT_EQ(exported.status, 0) << exported.out << exported.err;
    const std::string path = nlohmann::json::parse(exported.out)["path"];
    EXPECT_EQ(std::filesystem::path(path).parent_path(),
              std::filesystem::path(home) / ".mednafen" / "sav");
    ASSERT_EQ(file_bytes(path), console.emulator_file(save));

    const MednafenRun run =
        run_mednafen(KESTREL_MEDNAFEN_PROGRAM, home, rom, kRunFor, MednafenSaves::Default);
    ASSERT_FALSE(run.ended_by_itself) << "mednafen did not run the game:\n" << run.output;
    ASSERT_TRUE(run.quit_when_told) << "mednafen did not quit on SIGTERM:\n" << run.output;
    // mednafen loaded the exported save under its own name and wrote it back XORed.
    ASSERT_EQ(file_bytes(path), console.emulator_file(xored(save))) << run.output;

    // The MD program's header names its game: --rom alone finds it, though Kestrel never
    // dumped that ROM. The SMS program has no header to name it by: the game's folder in
    // the vault tells import whose save to look for.
    const nlohmann::json listed = nlohmann::json::parse(run_cli({"saves", "--json"}).out);
    ASSERT_EQ(listed["versions"].size(), 1u) << listed.dump();
    const std::string game = listed["versions"][0]["folder"];
    ASSERT_FALSE(game.empty());
    std::vector<std::string> import = {"saves", "import", "--from", "mednafen",
                                       "--rom", rom,      "--json"};
    if (std::string(console.name) == "sms")
        import.insert(import.begin() + 4, {"--game", game});
    const CliResult imported = run_cli(import);
    ASSERT_EQ(imported.status, 0) << imported.out << imported.err;
    const std::string back = nlohmann::json::parse(imported.out)["version"]["id"];
    const CliResult written =
        run_cli({"sram", "write", "--console", console.name, "--version", back, "--yes", "--json"});
    ASSERT_EQ(written.status, 0) << written.out << written.err;
    ASSERT_EQ(mount.stop(SIGTERM), 0);
    EXPECT_EQ(file_bytes(battery), xored(save));
}

// A dump kept as a TorrentZip archive loads in mednafen as it is: the test program runs from
// the archive's one entry on the save Kestrel read, which mednafen names after the archive.
TEST_F(MednafenSave, LoadsAZippedDumpAndRunsItsTestProgram_md) {
    if (auto reason = missing(kMd))
        GTEST_SKIP() << *reason;
    if (auto other = e2e::mounted_dumper())
        GTEST_SKIP() << "a kestrel-sim is mounted at " << *other << " already";
    const Bytes save = save_pattern();
    e2e::TempFolder folder;
    const std::string battery = folder.write_file("battery.sav", save);
    const Bytes rom = file_bytes(kMd.rom);
    e2e::SimMount mount("md", rom, "MEDNAFEN ZIP", {"--sram", battery});
    ASSERT_TRUE(mount.mounted()) << mount.error();
    const std::string drive = drive_of(mount);
    setenv("XDG_DATA_HOME", folder.file("data").c_str(), 1);

    const std::string zip = folder.file("game.zip");
    const CliResult dump = run_cli({"dump", "--console", "md", "--size", std::to_string(rom.size()),
                                    "--drive", drive, "-o", zip, "--json"});
    ASSERT_EQ(dump.status, 0) << dump.out << dump.err;
    EXPECT_EQ(nlohmann::json::parse(dump.out)["image"]["entry"], "game.md");
    const std::string home = folder.file("mednafen");
    std::filesystem::create_directories(home + "/sav");
    const std::string save_file = home + "/sav/game.sav";
    const CliResult read =
        run_cli({"sram", "read", "--console", "md", "--drive", drive, "-o", save_file});
    ASSERT_EQ(read.status, 0) << read.err;

    const MednafenRun run = run_mednafen(KESTREL_MEDNAFEN_PROGRAM, home, zip, kRunFor);
    ASSERT_FALSE(run.ended_by_itself) << "mednafen did not run the game:\n" << run.output;
    EXPECT_NE(run.output.find("\"/game.md\" in ZIP archive"), std::string::npos) << run.output;
    ASSERT_TRUE(run.quit_when_told) << "mednafen did not quit on SIGTERM:\n" << run.output;
    EXPECT_EQ(file_bytes(save_file), md_file(xored(save))) << run.output;
}

TEST_F(MednafenSave, ExportsAVaultVersionToMednafensOwnNameAndImportsItsSave_md) {
    vault_through_mednafen(kMd);
}

TEST_F(MednafenSave, ExportsAVaultVersionToMednafensOwnNameAndImportsItsSave_sms) {
    vault_through_mednafen(kSms);
}

TEST_F(MednafenSave, ExportsAVaultVersionForAZippedRomAndImportsItsSave_md) {
    vault_through_mednafen(kMd, RomFile::Zipped);
}

TEST_F(MednafenSave, RunsTheTestProgramOnKestrelsSaveAndItsSaveWritesBack_md) {
    run_through_mednafen(kMd);
}

TEST_F(MednafenSave, RunsTheTestProgramOnKestrelsSaveAndItsSaveWritesBack_sms) {
    run_through_mednafen(kSms);
}

}  // namespace
}  // namespace kestrel::emulator::test
