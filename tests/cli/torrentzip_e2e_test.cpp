// TorrentZip output end to end: kestrel-cli dumps kestrel-sim, on a mount of the test's own
// named with --drive, into NAME.zip, and shelves cartridges with --zip. The archives are
// checked by Kestrel's own check, read back by unzip and compared byte for byte with the
// independent Python writer's archive of the cartridge's ROM.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <optional>

#include "catalog/md_catalog.h"
#include "operations/library/image_archive.h"
#include "operations/torrentzip/torrentzip_check.h"
#include "tests/cli/cli_process.h"
#include "tests/e2e/own_dumper_test.h"
#include "tests/e2e/sim_mount.h"
#include "tests/support/cartridge_builder.h"

namespace kestrel::cli::test {
namespace {

namespace fs = std::filesystem;
using e2e::SimMount;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

constexpr std::chrono::seconds kStepTimeout{60};
constexpr char kNext[] = "Put in the next cartridge";

// A catalogue entry of at most 512 KiB, so that Info knows the cartridge's size.
const MdCatalogEntry& catalogued() {
    for (std::size_t i = 0; i < md_catalog_count; ++i) {
        if (md_catalog[i].size >= 128 * 1024 && md_catalog[i].size <= 512 * 1024)
            return md_catalog[i];
    }
    throw std::runtime_error("the catalogue has no small entry");
}

// A text DAT of one game whose rom has another name than the game, by size and CRC-32.
void write_dat(const std::string& path, const std::string& game, const std::string& rom_name,
               const Bytes& rom) {
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08lx", crc32(0, rom.data(), static_cast<uInt>(rom.size())));
    std::ofstream(path) << "clrmamepro ( name \"Zip DAT\" version \"1\" )\n"
                        << "game ( name \"" << game << "\" rom ( name \"" << rom_name << "\" size "
                        << rom.size() << " crc " << crc << " ) )\n";
}

// The one entry of the TorrentZip archive at `zip`, as libarchive reads it: its name and
// bytes, or a failure.
std::pair<std::string, Bytes> only_entry(const fs::path& zip) {
    const Bytes archive = file_bytes(zip);
    EXPECT_EQ(check_torrentzip(archive.data(), archive.size()).fault, TorrentZipFault::None) << zip;
    const ArchiveListing listing = list_archive(zip.string());
    if (listing.failure || listing.entries.size() != 1) {
        ADD_FAILURE() << zip << " holds " << listing.entries.size() << " entries";
        return {};
    }
    const ImageBytes entry = read_archive_entry(zip.string(), listing.entries[0], 64 << 20);
    EXPECT_FALSE(entry.failure);
    return {listing.entries[0].name, entry.bytes};
}

// What the outside programs say of `zip`, which holds `rom` as `entry`: unzip tests it and
// gives the bytes back, and the independent writer makes the same archive of them.
void outside_programs_agree(const fs::path& zip, const std::string& entry, const Bytes& rom,
                            const e2e::TempFolder& scratch) {
#ifdef KESTREL_UNZIP
    EXPECT_EQ(std::system(("\"" KESTREL_UNZIP "\" -tqq \"" + zip.string() + "\"").c_str()), 0);
    const std::string out = scratch.file("unzipped");
    EXPECT_EQ(std::system(
                  ("\"" KESTREL_UNZIP "\" -p \"" + zip.string() + "\" > \"" + out + "\"").c_str()),
              0);
    EXPECT_EQ(file_bytes(out), rom);
#endif
#ifdef KESTREL_PYTHON
    const std::string input = scratch.write_file("rom", rom);
    const std::string reference = scratch.file("reference.zip");
    const std::string command = "\"" KESTREL_PYTHON "\" \"" KESTREL_REFERENCE_WRITER "\" \"" +
                                reference + "\" \"" + entry + "=" + input + "\"";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    EXPECT_EQ(file_bytes(zip), file_bytes(reference));
#endif
}

using TorrentZipEndToEnd = e2e::OwnDumperDataTest;

TEST_F(TorrentZipEndToEnd, DumpToNameZipHoldsTheImageAsTheDatsRomOrAsName) {
    const Bytes rom = kestrel::test::md_cartridge(256 * 1024, 0x2468ace0, 21);
    SimMount mount("md", rom, "ZIP DUMP");
    ASSERT_TRUE(mount.mounted()) << mount.error();
    const std::string drive = drive_of(mount);
    const std::string dat = home_.file("zip.dat");
    write_dat(dat, "Zip Dump (World)", "zip-dump.md", rom);

    struct Case {
        const char* what;
        std::vector<std::string> dats;
        std::string entry;
    };
    for (const Case& run :
         {Case{"listed", {"--dat", dat}, "zip-dump.md"}, Case{"unlisted", {}, "Out Name.md"}}) {
        SCOPED_TRACE(run.what);
        const fs::path zip = home_.file(std::string(run.what) + "/Out Name.zip");
        fs::create_directories(zip.parent_path());
        std::vector<std::string> arguments = {"dump",    "--console", "md", "--size",     "256K",
                                              "--drive", drive,       "-o", zip.string(), "--json"};
        arguments.insert(arguments.end(), run.dats.begin(), run.dats.end());
        const CliResult dump = run_cli(arguments);
        ASSERT_EQ(dump.status, 0) << dump.err;
        const json report = json::parse(dump.out);
        EXPECT_EQ(report["device"]["label"], "ZIP DUMP");
        EXPECT_EQ(report["image"]["path"], zip.string());
        EXPECT_EQ(report["image"]["entry"], run.entry);
        EXPECT_EQ(folder_entries(zip.parent_path()), std::vector<std::string>{"Out Name.zip"});
        const auto [entry, bytes] = only_entry(zip);
        EXPECT_EQ(entry, run.entry);
        EXPECT_EQ(bytes, rom);
        outside_programs_agree(zip, run.entry, rom, home_);
    }

    // In words: the archive, then the entry.
    const fs::path zip = home_.file("words.ZIP");
    const CliResult text = run_cli({"dump", "--console", "md", "--size", "256K", "--drive", drive,
                                    "-o", zip.string(), "--dat", dat});
    ASSERT_EQ(text.status, 0) << text.err;
    EXPECT_THAT(text.out, HasSubstr("Saved: " + zip.string() + " \u203a zip-dump.md\n"));
    EXPECT_EQ(only_entry(zip).second, rom);
}

TEST_F(TorrentZipEndToEnd, ShelfZipKeepsEachCartridgeInAnArchiveNamedAfterItsDatGameOnce) {
    const Bytes listed = kestrel::test::md_cartridge(catalogued().size, catalogued().key_crc, 22);
    const Bytes unknown = kestrel::test::md_cartridge(128 * 1024, 0x0badcafe, 23);
    const std::string dat = home_.file("shelf.dat");
    write_dat(dat, "Shelf Zip (World)", "shelf-zip.md", listed);
    const fs::path library = home_.file("library");
    std::optional<SimMount> mount;
    const auto swap_to = [&](const Bytes& rom, const std::string& label) {
        mount.reset();
        mount.emplace("md", rom, label);
        ASSERT_TRUE(mount->mounted()) << mount->error();
    };

    // The listed cartridge, then one nothing knows, at the size typed; then the listed one
    // again, which the library has.
    swap_to(listed, "SHELF LISTED");
    CliProcess shelf({"shelf", "--to", library.string(), "--zip", "--dat", dat}, false, true);
    ASSERT_TRUE(shelf.wait_for_error_text(kNext, 1, kStepTimeout));
    swap_to(unknown, "SHELF UNKNOWN");
    shelf.type("\n");
    ASSERT_TRUE(
        shelf.wait_for_error_text("Nothing states this cartridge's ROM size", kStepTimeout));
    shelf.type("128K\n");
    ASSERT_TRUE(shelf.wait_for_error_text(kNext, 2, kStepTimeout));
    swap_to(listed, "SHELF LISTED");
    ASSERT_TRUE(shelf.wait_for_error_text(kNext, 3, kStepTimeout));
    shelf.type("q\n");
    const CliResult run = shelf.finish();
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_THAT(lines_of(run.out),
                ElementsAre("Stored " + (library / "Shelf Zip (World).zip").string() +
                                ", verified by a DAT (Zip DAT); no save memory",
                            "Stored " + (library / "cartridge.zip").string() +
                                ", not verified: vouched for by a second read that matched; "
                                "no save memory",
                            "Already there: " + (library / "Shelf Zip (World).zip").string() +
                                " \u203a shelf-zip.md" +
                                ", verified by a DAT (Zip DAT); nothing stored; no save memory",
                            "Shelf: 2 dumped, 1 already there, 2 of them verified, 0 failed"));
    EXPECT_THAT(folder_entries(library), ElementsAre("Shelf Zip (World).zip", "cartridge.zip"));
    EXPECT_EQ(only_entry(library / "Shelf Zip (World).zip"),
              (std::pair<std::string, Bytes>{"shelf-zip.md", listed}));
    EXPECT_EQ(only_entry(library / "cartridge.zip"),
              (std::pair<std::string, Bytes>{"cartridge.md", unknown}));
    outside_programs_agree(library / "Shelf Zip (World).zip", "shelf-zip.md", listed, home_);

    // A name taken by another archive: the next number, as for images.
    fs::rename(library / "Shelf Zip (World).zip", library / "kept.zip");
    std::ofstream(library / "Shelf Zip (World).zip") << "another file";
    fs::remove(library / "kept.zip");
    swap_to(listed, "SHELF LISTED");
    CliProcess again({"shelf", "--to", library.string(), "--zip", "--dat", dat}, false, true);
    ASSERT_TRUE(again.wait_for_error_text(kNext, 1, kStepTimeout));
    again.type("q\n");
    const CliResult second = again.finish();
    EXPECT_EQ(second.status, 0) << second.err;
    EXPECT_THAT(second.out,
                HasSubstr("Stored " + (library / "Shelf Zip (World) (2).zip").string() + ","));
    EXPECT_EQ(only_entry(library / "Shelf Zip (World) (2).zip").second, listed);
}

}  // namespace
}  // namespace kestrel::cli::test
