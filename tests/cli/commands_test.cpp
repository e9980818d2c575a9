// The commands on the simulated dumper, in process: what they print, the files they leave
// and their exit statuses.

#include "cli/commands/commands.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <random>
#include <sstream>

#include "cli/exit_status.h"
#include "cli/output/report_values.h"
#include "device/image_hashes.h"
#include "device/platform.h"
#include "sim/sim_dumper.h"
#include "sim/sim_platform.h"
#include "tests/cartridge/header_fixtures.h"
#include "tests/cli/command_rig.h"
#include "tests/sim/installed_sim_platform.h"
#include "tests/support/cartridge_builder.h"
#include "tests/support/no_intro_md_serials.h"

namespace kestrel::cli {
namespace {

using ::testing::HasSubstr;
using json = nlohmann::json;

const std::array<std::uint8_t, 16> kFirmware = {'K', 'S', 'T', ' ', 'F', 'W'};

// A machine with a fixed drive C and whatever dumpers a test attaches, installed as the
// device link's platform; a temporary folder for images; the command's two streams.
class CommandsTest : public CommandRig {
  protected:
    void SetUp() override {
        CommandRig::SetUp();
        platform_.add_other_drive('C', false, "SYSTEM");
    }

    sim::SimDumper& attach(char letter, sim::Console console, std::vector<std::uint8_t> rom,
                           const std::string& label = "KESTREL") {
        dumpers_.push_back(
            std::make_unique<sim::SimDumper>(console, std::move(rom), label, kFirmware));
        platform_.attach(letter, dumpers_.back().get());
        return *dumpers_.back();
    }

    std::size_t files_in_folder() const {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder_),
                                                      std::filesystem::directory_iterator()));
    }

    sim::testing::InstalledSimPlatform platform_;
    std::vector<std::unique_ptr<sim::SimDumper>> dumpers_;
};

CommandLine info(Console console, bool json_output = false) {
    CommandLine line;
    line.command = Command::Info;
    line.console = console;
    line.json = json_output;
    return line;
}

CommandLine dump(Console console, std::optional<std::uint32_t> size, const std::string& path,
                 bool json_output = false) {
    CommandLine line;
    line.command = Command::Dump;
    line.console = console;
    line.size = size;
    line.output_path = path;
    line.json = json_output;
    return line;
}

TEST_F(CommandsTest, InfoPrintsTheDumperAndTheCatalogueEntry) {
    attach('E', sim::Console::SMS, test::sms_cartridge(256 * 1024, 0x31fe5dbb));
    EXPECT_EQ(run(info(Console::SMS)), kDone);
    EXPECT_EQ(out_.str(),
              "Dumper: \"KESTREL\"\nFirmware: \"KST FW\"\nCartridge: 20 em 1 (Brazil)\n"
              "Image CRC-32: 0xf0f35c22\nKey CRC-32: 0x31fe5dbb\n"
              "ROM size: 262144 bytes (256 KiB), from the catalogue\n");
    EXPECT_EQ(err_.str(), "");

    EXPECT_EQ(run(info(Console::SMS, true)), kDone);
    const json report = json::parse(out_.str());
    EXPECT_EQ(report["status"], 0);
    EXPECT_EQ(report["device"], json::parse(R"({"label": "KESTREL", "firmware_id": "KST FW"})"));
    EXPECT_EQ(report["cartridge"]["catalog"]["name"], "20 em 1 (Brazil)");
}

TEST_F(CommandsTest, AGivenDriveIsTheOnlyOneAsked) {
    attach('E', sim::Console::MD, test::md_cartridge(128 * 1024, 1), "FIRST");
    attach('G', sim::Console::MD, test::md_cartridge(128 * 1024, 2), "SECOND");
    CommandLine line = info(Console::MD, true);
    line.drive = 'G';
    EXPECT_EQ(run(line), kDone);
    EXPECT_EQ(json::parse(out_.str())["device"]["label"], "SECOND");

    line.drive = 'F';
    line.json = false;
    EXPECT_EQ(run(line), kNoDumper);
    EXPECT_EQ(out_.str(), "");
    EXPECT_EQ(err_.str(), "kestrel-cli: no dumper found on drive F:\n");
}

TEST_F(CommandsTest, EveryCommandWithoutADumperEndsWithThree) {
    for (CommandLine line : {info(Console::MD), dump(Console::MD, 1024, path("x.md")),
                             dump(Console::SMS, std::nullopt, path("x.sms")), CommandLine{}}) {
        SCOPED_TRACE(static_cast<int>(line.command));
        EXPECT_EQ(run(line), kNoDumper);
        EXPECT_THAT(err_.str(), HasSubstr("no dumper found on the drives D to Z"));
        line.json = true;
        EXPECT_EQ(run(line), kNoDumper);
        const json report = json::parse(out_.str());
        EXPECT_EQ(report["status"], kNoDumper);
        EXPECT_EQ(report["error"], "no dumper found on the drives D to Z");
    }
    EXPECT_EQ(files_in_folder(), 0u);
}

TEST_F(CommandsTest, DumpSavesTheImageAndPrintsItsSizeAndCrc) {
    const auto rom = test::md_cartridge(256 * 1024, 0x12345678);
    attach('E', sim::Console::MD, rom);
    EXPECT_EQ(run(dump(Console::MD, 256 * 1024, path("game.md"))), kDone);
    EXPECT_EQ(file_bytes(path("game.md")), rom);
    const ImageHashes hashes = hash_image(rom.data(), rom.size());
    EXPECT_EQ(out_.str(), "Saved: " + path("game.md") + "\nSize: 262144 bytes (256 KiB)\nCRC-32: " +
                              crc_text(rom) + "\nMD5: " + hashes.md5 + "\nSHA-1: " + hashes.sha1 +
                              "\nSHA-256: " + hashes.sha256 +
                              "\nRetroAchievements hash: " + hashes.md5 +
                              "\nInternal checksum: no header to check\n"
                              "Vouched for by: a second read that matched\n");

    EXPECT_EQ(run(dump(Console::MD, 128 * 1024, path("half.md"), true)), kDone);
    const json report = json::parse(out_.str());
    EXPECT_EQ(report["image"]["size"], 128 * 1024);
    EXPECT_EQ(report["image"]["crc32"],
              crc_text(std::vector<std::uint8_t>(rom.begin(), rom.begin() + 128 * 1024)));
    EXPECT_EQ(report["image"]["path"], path("half.md"));
}

TEST_F(CommandsTest, DumpAutoTakesTheCatalogueSizeOrRefusesWithoutOne) {
    const auto known = test::md_cartridge(512 * 1024, 0xac8c113e);
    attach('E', sim::Console::MD, known);
    EXPECT_EQ(run(dump(Console::MD, std::nullopt, path("known.md"), true)), kDone);
    EXPECT_EQ(file_bytes(path("known.md")), known);
    const json report = json::parse(out_.str());
    EXPECT_EQ(report["cartridge"]["rom_size_source"], "catalogue");
    EXPECT_EQ(report["image"]["size"], 512 * 1024);

    platform_.detach('E');
    attach('E', sim::Console::MD, test::md_cartridge(512 * 1024, 0x12345678));
    EXPECT_EQ(run(dump(Console::MD, std::nullopt, path("unknown.md"))), kFailed);
    EXPECT_THAT(err_.str(), HasSubstr("kestrel-cli: --size auto: the cartridge is not in the "
                                      "catalogue, so its ROM size is unknown"));
    EXPECT_EQ(out_.str(), "");
    EXPECT_FALSE(std::filesystem::exists(path("unknown.md")));
}

// An MD image of `chip` bytes whose header states `stated` bytes and the serial of "007
// Shitou - The Duel (Japan) (En)", which the real DAT lines list with 512 KiB.
std::vector<std::uint8_t> duel_image(std::uint32_t chip, std::uint32_t stated) {
    auto image = test::md_image(chip);
    test::put_text(image, 0x180, "GM T-48073 -00", 14);
    test::put_be32(image, 0x1A4, stated - 1);
    test::put_text(image, 0x1F0, "J", 16);
    return image;
}

TEST_F(CommandsTest, InfoNamesTheGameByItsSerialInTheDats) {
    const std::string dat = path("Sega - Mega Drive - Genesis.dat");
    std::ofstream(dat, std::ios::binary) << test::kNoIntroMdSerials;
    // The header states 256 KiB of a 512 KiB chip.
    attach('E', sim::Console::MD, duel_image(512 * 1024, 256 * 1024));
    CommandLine line = info(Console::MD);
    line.dat_files = {dat};
    EXPECT_EQ(run(line), kDone);
    EXPECT_THAT(out_.str(), HasSubstr("Serial: GM T-48073 -00\nRegion: Japan\n"));
    EXPECT_THAT(out_.str(), HasSubstr("\nDAT: 007 Shitou - The Duel (Japan) (En), 512 KiB (Sega - "
                                      "Mega Drive - Genesis 2026.10.07)\nKey CRC-32: "));
    EXPECT_THAT(out_.str(), HasSubstr("\nROM size: 524288 bytes (512 KiB), from the DAT, "
                                      "confirmed on the bus\n"));

    line.json = true;
    EXPECT_EQ(run(line), kDone);
    const json cartridge = json::parse(out_.str())["cartridge"];
    EXPECT_EQ(cartridge["rom_size"], 512 * 1024);
    EXPECT_EQ(cartridge["rom_size_source"], "dat");
    EXPECT_EQ(cartridge["bus_check"], "confirms");
    EXPECT_EQ(cartridge["dat_serial"]["result"], "found");
    EXPECT_EQ(cartridge["dat_candidates"],
              json::parse(R"json([{"game": "007 Shitou - The Duel (Japan) (En)",
                               "dat": "Sega - Mega Drive - Genesis", "version": "2026.10.07",
                               "size": 524288, "regions": ["Japan"]}])json"));
}

TEST_F(CommandsTest, DumpAutoReadsTheDatsSizeUnlessTheBusContradictsIt) {
    const std::string dat = path("Sega - Mega Drive - Genesis.dat");
    std::ofstream(dat, std::ios::binary) << test::kNoIntroMdSerials;
    const std::string folder = path("images") + "/";
    std::filesystem::create_directory(path("images"));

    const auto half_stated = duel_image(512 * 1024, 256 * 1024);
    attach('E', sim::Console::MD, half_stated);
    CommandLine line = dump(Console::MD, std::nullopt, folder);
    line.dat_files = {dat};
    EXPECT_EQ(run(line), kDone) << err_.str();
    // The serial names 007 Shitou, but no entry of it verifies this image: the report says
    // so, and the image is named after its header, not after that game.
    EXPECT_THAT(out_.str(), HasSubstr("\nInfo named 007 Shitou - The Duel (Japan) (En) from its "
                                      "serial, but this image is not that game's known-good "
                                      "dump\n"));
    EXPECT_EQ(file_bytes(path("images/KESTREL TEST CARTRIDGE.md")), half_stated);
    EXPECT_FALSE(std::filesystem::exists(path("images/007 Shitou - The Duel (Japan) (En).md")));

    platform_.detach('E');
    const auto larger = duel_image(1024 * 1024, 1024 * 1024);
    attach('E', sim::Console::MD, larger);
    line.output_path = path("larger.md");
    line.json = true;
    EXPECT_EQ(run(line), kDone) << err_.str();
    EXPECT_EQ(file_bytes(path("larger.md")), larger);
    const json cartridge = json::parse(out_.str())["cartridge"];
    EXPECT_EQ(cartridge["rom_size_source"], "bus");
    EXPECT_EQ(cartridge["bus_check"], "contradicts");
    EXPECT_EQ(cartridge["dat_serial"]["dat_size"], 512 * 1024);

    line.json = false;
    line.output_path = path("larger-again.md");
    EXPECT_EQ(run(line), kDone);
    EXPECT_THAT(err_.str(), HasSubstr("ROM size: 1048576 bytes (1 MiB), from the bus; the DAT "
                                      "says 524288 bytes (512 KiB)"));
}

TEST_F(CommandsTest, AFailedReadLeavesAnEarlierFileAsItWas) {
    sim::SimDumper& dumper = attach('E', sim::Console::MD, test::md_cartridge(512 * 1024, 7));
    const std::vector<std::uint8_t> earlier(1000, 0xee);
    std::ofstream(path("game.md"), std::ios::binary)
        .write(reinterpret_cast<const char*>(earlier.data()), 1000);
    dumper.set_faults({2});
    EXPECT_EQ(run(dump(Console::MD, 512 * 1024, path("game.md"), true)), kFailed);
    const json report = json::parse(out_.str());
    EXPECT_EQ(report["status"], kFailed);
    EXPECT_EQ(report["error"], "reading the cartridge failed at 0x00040000; nothing was saved");
    EXPECT_EQ(file_bytes(path("game.md")), earlier);
    EXPECT_EQ(files_in_folder(), 1u);
}

TEST_F(CommandsTest, DevicesListsEachDumperOnce) {
    attach('E', sim::Console::MD, test::md_cartridge(128 * 1024, 1), "FIRST");
    attach('H', sim::Console::SMS, test::sms_cartridge(64 * 1024, 2), "SECOND");
    EXPECT_EQ(run(CommandLine{}), kDone);
    EXPECT_EQ(
        out_.str(),
        "E:  label \"FIRST\"  firmware \"KST FW\"\nH:  label \"SECOND\"  firmware \"KST FW\"\n");
}

}  // namespace
}  // namespace kestrel::cli
