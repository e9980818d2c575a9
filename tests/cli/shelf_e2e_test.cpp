// kestrel-cli shelf end to end: cartridges in turn on kestrel-sim, mounted and unmounted as
// a collector swaps them, into a library folder the run makes; Enter and the dumper's drive
// coming back each take the next cartridge.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "catalog/md_catalog.h"
#include "operations/saves/save_vault.h"
#include "tests/cartridge/header_fixtures.h"
#include "tests/cli/cli_process.h"
#include "tests/e2e/own_dumper_test.h"
#include "tests/e2e/sim_mount.h"
#include "tests/support/cartridge_builder.h"

namespace kestrel::cli::test {
namespace {

using e2e::SimMount;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr std::chrono::seconds kStepTimeout{60};
constexpr char kNext[] = "Put in the next cartridge";

// The catalogue's `n`th entry of at most 512 KiB, so that Info knows the size.
const MdCatalogEntry& small_entry(int n) {
    for (std::size_t i = 0; i < md_catalog_count; ++i) {
        if (md_catalog[i].size >= 128 * 1024 && md_catalog[i].size <= 512 * 1024 && n-- == 0)
            return md_catalog[i];
    }
    throw std::runtime_error("the catalogue has too few small entries");
}

// A text DAT listing each cartridge as one game of one rom, by size and CRC-32.
void write_dat(const std::string& path,
               const std::vector<std::pair<std::string, std::vector<std::uint8_t>>>& games) {
    std::ofstream out(path);
    out << "clrmamepro ( name \"Shelf DAT\" version \"1\" )\n";
    for (const auto& [name, rom] : games) {
        char crc[9];
        std::snprintf(crc, sizeof crc, "%08lx",
                      crc32(0, rom.data(), static_cast<uInt>(rom.size())));
        out << "game ( name \"" << name << "\" rom ( name \"" << name << ".md\" size " << rom.size()
            << " crc " << crc << " ) )\n";
    }
}

// The dump history goes into the test's own data folder.
class ShelfEndToEnd : public e2e::OwnDumperDataTest {
  protected:
    // Swaps the cartridge: the dumper's drive goes away, and comes back with `rom`.
    void swap_to(const std::vector<std::uint8_t>& rom, const std::string& label) {
        mount_.reset();
        mount_.emplace("md", rom, label);
        ASSERT_TRUE(mount_->mounted()) << mount_->error();
    }

    std::optional<SimMount> mount_;
};

TEST_F(ShelfEndToEnd, CartridgesInTurnAreKeptOnceUnderTheirDatNames) {
    const std::vector<std::uint8_t> one =
        kestrel::test::md_cartridge(small_entry(0).size, small_entry(0).key_crc, 11);
    const std::vector<std::uint8_t> two =
        kestrel::test::md_cartridge(small_entry(1).size, small_entry(1).key_crc, 12);
    const std::string dat = home_.file("shelf.dat");
    write_dat(dat, {{"Shelf One (World)", one}, {"Shelf Two (Japan)", two}});
    const std::filesystem::path library = home_.file("games/md");  // made by the run

    // First run: one cartridge, then the next after Enter pressed while the drive was away.
    mount_.emplace("md", one, "SHELF ONE");
    ASSERT_TRUE(mount_->mounted()) << mount_->error();
    {
        CliProcess shelf({"shelf", "--to", library.string(), "--dat", dat}, false, true);
        ASSERT_TRUE(shelf.wait_for_error_text(kNext, 1, kStepTimeout));
        mount_.reset();
        shelf.type("\n");
        ASSERT_TRUE(shelf.wait_for_error_text("Waiting for the dumper", kStepTimeout));
        swap_to(two, "SHELF TWO");
        ASSERT_TRUE(shelf.wait_for_error_text(kNext, 2, kStepTimeout));
        const CliResult run = shelf.finish();  // the end of input ends the session
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_THAT(lines_of(run.out),
                    ElementsAre("Stored " + (library / "Shelf One (World).md").string() +
                                    ", verified by a DAT (Shelf DAT); no save memory",
                                "Stored " + (library / "Shelf Two (Japan).md").string() +
                                    ", verified by a DAT (Shelf DAT); no save memory",
                                "Shelf: 2 dumped, 0 already there, 2 of them verified, 0 failed"));
    }
    EXPECT_THAT(folder_entries(library),
                ElementsAre("Shelf One (World).md", "Shelf Two (Japan).md"));
    EXPECT_EQ(file_bytes(library / "Shelf One (World).md"), one);
    EXPECT_EQ(file_bytes(library / "Shelf Two (Japan).md"), two);

    // Second run: the first cartridge is there already; the second's name now holds another
    // image, which stays; a cartridge whose size nothing states is dumped at the size typed.
    const std::vector<std::uint8_t> other(two.size(), 0x5a);
    std::ofstream(library / "Shelf Two (Japan).md", std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(other.data()),
               static_cast<std::streamsize>(other.size()));
    const std::vector<std::uint8_t> unknown =
        kestrel::test::md_cartridge(128 * 1024, 0x0badcafe, 13);
    swap_to(one, "SHELF ONE");
    {
        CliProcess shelf({"shelf", "--to", library.string(), "--dat", dat}, false, true);
        ASSERT_TRUE(shelf.wait_for_error_text(kNext, 1, kStepTimeout));
        swap_to(two, "SHELF TWO");  // no Enter: the drive came back
        ASSERT_TRUE(shelf.wait_for_error_text(kNext, 2, kStepTimeout));
        swap_to(unknown, "SHELF UNKNOWN");
        shelf.type("\n");
        ASSERT_TRUE(
            shelf.wait_for_error_text("Nothing states this cartridge's ROM size", kStepTimeout));
        shelf.type("128K\n");
        ASSERT_TRUE(shelf.wait_for_error_text(kNext, 3, kStepTimeout));
        shelf.type("q\n");
        const CliResult run = shelf.finish();
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_THAT(
            lines_of(run.out),
            ElementsAre("Already there: " + (library / "Shelf One (World).md").string() +
                            ", verified by a DAT (Shelf DAT); nothing stored; no save memory",
                        "Stored " + (library / "Shelf Two (Japan) (2).md").string() +
                            ", verified by a DAT (Shelf DAT); no save memory",
                        "Stored " + (library / "cartridge.md").string() +
                            ", not verified: vouched for by a second read that matched; "
                            "no save memory",
                        "Shelf: 2 dumped, 1 already there, 2 of them verified, 0 failed"));
    }
    EXPECT_THAT(folder_entries(library),
                ElementsAre("Shelf One (World).md", "Shelf Two (Japan) (2).md",
                            "Shelf Two (Japan).md", "cartridge.md"));
    EXPECT_EQ(file_bytes(library / "Shelf Two (Japan).md"), other);
    EXPECT_EQ(file_bytes(library / "Shelf Two (Japan) (2).md"), two);
    EXPECT_EQ(file_bytes(library / "cartridge.md"), unknown);
}

// A cartridge that gave no image is offered again, and the same cartridge is dumped then.
TEST_F(ShelfEndToEnd, ACartridgeThatGaveNoImageIsOfferedAgain) {
    const std::vector<std::uint8_t> unknown =
        kestrel::test::md_cartridge(128 * 1024, 0x0badcafe, 14);
    const std::filesystem::path library = home_.file("again");
    mount_.emplace("md", unknown, "SHELF UNKNOWN");
    ASSERT_TRUE(mount_->mounted()) << mount_->error();
    CliProcess shelf({"shelf", "--to", library.string()}, false, true);
    constexpr char kAsked[] = "Nothing states this cartridge's ROM size";
    ASSERT_TRUE(shelf.wait_for_error_text(kAsked, 1, kStepTimeout));
    shelf.type("\n");  // no size: not dumped
    ASSERT_TRUE(
        shelf.wait_for_error_text("Press Enter to dump this cartridge again", 1, kStepTimeout));
    shelf.type("\n");
    ASSERT_TRUE(shelf.wait_for_error_text(kAsked, 2, kStepTimeout));
    shelf.type("128K\n");
    ASSERT_TRUE(shelf.wait_for_error_text(kNext, 1, kStepTimeout));
    shelf.type("q\n");
    const CliResult run = shelf.finish();
    ASSERT_FALSE(lines_of(run.out).empty()) << run.err;
    EXPECT_EQ(lines_of(run.out).back(),
              "Shelf: 1 dumped, 0 already there, 0 of them verified, 1 failed");
    EXPECT_EQ(file_bytes(library / "cartridge.md"), unknown);
}

// A cartridge whose header declares save memory: its save goes into the vault, named after
// the game of the dump just kept, with the cartridge's own bytes.
TEST_F(ShelfEndToEnd, ACartridgesSaveIsKeptInTheVault) {
    // A whole header, whose save-memory field says SRAM on the odd bytes 0x200001-0x203FFF.
    std::vector<std::uint8_t> rom = kestrel::test::md_image(128 * 1024);
    kestrel::test::put_text(rom, 0x1B0, "RA", 2);
    rom[0x1B2] = 0xF8;
    rom[0x1B3] = 0x20;
    kestrel::test::put_be32(rom, 0x1B4, 0x200001);
    kestrel::test::put_be32(rom, 0x1B8, 0x203FFF);
    std::vector<std::uint8_t> save(8 * 1024);
    for (std::size_t i = 0; i < save.size(); ++i)
        save[i] = static_cast<std::uint8_t>(i * 13 + 7);
    const std::string sram = home_.file("cartridge.srm");
    std::ofstream(sram, std::ios::binary)
        .write(reinterpret_cast<const char*>(save.data()),
               static_cast<std::streamsize>(save.size()));
    const std::string dat = home_.file("shelf.dat");
    write_dat(dat, {{"Shelf Saver (USA)", rom}});
    const std::filesystem::path library = home_.file("games");

    mount_.emplace("md", rom, "SHELF SAVE", std::vector<std::string>{"--sram", sram});
    ASSERT_TRUE(mount_->mounted()) << mount_->error();
    CliProcess shelf({"shelf", "--to", library.string(), "--dat", dat}, false, true);
    ASSERT_TRUE(shelf.wait_for_error_text(kNext, 1, kStepTimeout));
    shelf.type("q\n");
    const CliResult run = shelf.finish();
    EXPECT_EQ(run.status, 0) << run.err;

    const SaveVault vault(std::filesystem::path(home_.path()) / "kestrel" / "saves");
    const SaveVersions kept = vault.versions();
    ASSERT_EQ(kept.versions.size(), 1u) << run.out << run.err;
    EXPECT_EQ(kept.versions[0].game.name, "Shelf Saver (USA)");
    EXPECT_EQ(kept.versions[0].source, kSourceCartridge);
    EXPECT_EQ(vault.bytes_of(kept.versions[0]), std::optional<SaveBytes>(save));
    EXPECT_THAT(lines_of(run.out),
                ElementsAre("Stored " + (library / "Shelf Saver (USA).md").string() +
                                ", verified by a DAT (Shelf DAT); save kept in the vault as "
                                "version " +
                                kept.versions[0].id,
                            "Shelf: 1 dumped, 0 already there, 1 of them verified, 0 failed"));
}

}  // namespace
}  // namespace kestrel::cli::test
