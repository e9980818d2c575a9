// The text and JSON wording of results: catalogue entries (GBK texts as UTF-8), headers of
// cartridges the catalogue does not know, drives and saved images.

#include <algorithm>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/command_io.h"
#include "cli/exit_status.h"
#include "cli/output/dumper_wait_output.h"
#include "cli/output/history_output.h"
#include "cli/output/json_output.h"
#include "cli/output/text_output.h"

namespace kestrel::cli {
namespace {

using ::testing::ElementsAre;
using json = nlohmann::json;

Identification catalogue_hit(std::uint32_t key, std::size_t index, std::uint32_t size) {
    Identification found;
    found.device_found = true;
    found.key_crc = key;
    found.catalog_index = index;
    found.rom_size = size;
    return found;
}

MdHeaderFound md_header() {
    MdHeaderFound found;
    found.header.overseas_title = "SONIC THE HEDGEHOG";
    found.header.domestic_title = "\x83\x5c\x83\x6a\x83\x62\x83\x4e";  // ソニック in Shift-JIS
    found.header.serial = "GM 00001009-00";
    found.header.year = 1991;
    found.header.checksum = 0x264a;
    found.header.rom_size = 524288;
    found.header.regions.japan = true;
    found.header.regions.europe = true;
    found.size = {524288, RomSizeSource::Header, SizeCheck::Confirms};
    return found;
}

TEST(IdentificationOutput, MdCatalogueEntryWithItsGbkTextsAsUtf8) {
    const Identification found = catalogue_hit(0xac8c113e, 0, 524288);
    EXPECT_THAT(
        identification_lines(Console::MD, found),
        ElementsAre("Cartridge: James Bond 007 - The Duel (Jpn)",
                    "Also known as: 007 死闘 JAMES BOND THE DUEL ~ 007 Shitou - The Duel (Box)",
                    "Year: 1993", "Publisher: Tengen", "Key CRC-32: 0xac8c113e",
                    "ROM size: 524288 bytes (512 KiB), from the catalogue"));
    EXPECT_EQ(identification_json(Console::MD, found),
              json::parse(R"j({"known": true, "key_crc32": "0xac8c113e", "rom_size": 524288,
                  "rom_size_source": "catalogue", "bus_check": null, "header": null,
                  "dat_serial": null, "dat_candidates": [], "looks_like": null,
                  "mapper": null,
                  "catalog": {"title": "James Bond 007 - The Duel (Jpn)",
                      "alt_title": "007 死闘 JAMES BOND THE DUEL ~ 007 Shitou - The Duel (Box)",
                      "year": "1993", "publisher": "Tengen", "rom_size": 524288}})j"));
}

TEST(IdentificationOutput, MdCatalogueEntryWithoutAlternativeTitle) {
    const Identification found = catalogue_hit(0x0647afcd, 2, 99792);
    EXPECT_THAT(identification_lines(Console::MD, found),
                ElementsAre("Cartridge: Frog Dude (Prototype)", "Year: 1993", "Publisher: Twilight",
                            "Key CRC-32: 0x0647afcd", "ROM size: 99792 bytes, from the catalogue"));
    EXPECT_EQ(identification_json(Console::MD, found)["catalog"]["alt_title"], "");
}

TEST(IdentificationOutput, SmsCatalogueEntry) {
    const Identification found = catalogue_hit(0x31fe5dbb, 0, 262144);
    EXPECT_THAT(identification_lines(Console::SMS, found),
                ElementsAre("Cartridge: 20 em 1 (Brazil)", "Image CRC-32: 0xf0f35c22",
                            "Key CRC-32: 0x31fe5dbb",
                            "ROM size: 262144 bytes (256 KiB), from the catalogue"));
    EXPECT_EQ(identification_json(Console::SMS, found)["catalog"],
              json::parse(R"j({"name": "20 em 1 (Brazil)", "rom_size": 262144,
                              "image_crc32": "0xf0f35c22"})j"));
}

TEST(IdentificationOutput, MdHeaderOfACartridgeTheCatalogueDoesNotKnow) {
    Identification found;
    found.device_found = true;
    found.key_crc = 0x12345678;
    found.rom_size = 524288;
    found.md_header = md_header();
    EXPECT_THAT(
        identification_lines(Console::MD, found),
        ElementsAre("Cartridge: not in the catalogue", "Header title: SONIC THE HEDGEHOG",
                    "Domestic title: ソニック", "Serial: GM 00001009-00", "Region: Japan, Europe",
                    "Year: 1991", "Header checksum: 0x264a", "Key CRC-32: 0x12345678",
                    "ROM size: 524288 bytes (512 KiB), from the header, confirmed on "
                    "the bus"));
    EXPECT_EQ(identification_json(Console::MD, found),
              json::parse(R"j({"known": false, "key_crc32": "0x12345678", "catalog": null,
                  "rom_size": 524288, "rom_size_source": "header", "bus_check": "confirms",
                  "dat_serial": null, "dat_candidates": [], "looks_like": null,
                  "mapper": null,
                  "header": {"overseas_title": "SONIC THE HEDGEHOG", "domestic_title": "ソニック",
                      "serial": "GM 00001009-00", "regions": ["Japan", "Europe"], "year": 1991,
                      "checksum": "0x264a", "rom_size": 524288, "unsettled": false,
                      "garbled_serial": false, "unreachable": null}})j"));
}

TEST(IdentificationOutput, SmsHeaderWhoseSizeThePagingProbeFound) {
    Identification found;
    found.device_found = true;
    found.key_crc = 0xd8f1979f;
    found.rom_size = 262144;
    SmsHeaderFound header;
    header.header.product_code = 7001;
    header.header.version = 1;
    header.header.region = SmsRegion::SmsExport;
    header.header.rom_size = 131072;
    header.header.checksum = 0xabc0;
    header.size = {262144, RomSizeSource::PagingProbe, SizeCheck::Contradicts};
    found.sms_header = header;
    EXPECT_THAT(identification_lines(Console::SMS, found),
                ElementsAre("Cartridge: not in the catalogue", "Product code: 7001, version 1",
                            "Region: SMS Export", "Size in the header: 131072 bytes (128 KiB)",
                            "Header checksum: 0xabc0", "Key CRC-32: 0xd8f1979f",
                            "ROM size: 262144 bytes (256 KiB), from the paging probe, though the "
                            "header says otherwise"));
    const json cartridge = identification_json(Console::SMS, found);
    EXPECT_EQ(cartridge["rom_size_source"], "paging_probe");
    EXPECT_EQ(cartridge["bus_check"], "contradicts");
    EXPECT_EQ(cartridge["header"]["product_code"], 7001);
}

TEST(IdentificationOutput, NothingKnownAsksForTheSize) {
    Identification found;
    found.device_found = true;
    found.key_crc = 0xdeadbeef;
    EXPECT_THAT(identification_lines(Console::SMS, found),
                ElementsAre("Cartridge: not in the catalogue", "Key CRC-32: 0xdeadbeef",
                            "ROM size: unknown, give it with --size"));
    EXPECT_EQ(identification_json(Console::SMS, found),
              json::parse(R"j({"known": false, "key_crc32": "0xdeadbeef", "catalog": null,
                  "header": null, "rom_size": null, "rom_size_source": null,
                  "bus_check": null, "dat_serial": null, "dat_candidates": [],
                  "looks_like": null, "mapper": "sega"})j"));

    // An SMS cartridge read as MD: the same, with the console to choose.
    found.looks_like = Console::SMS;
    EXPECT_THAT(identification_lines(Console::MD, found),
                ElementsAre("Cartridge: not in the catalogue",
                            "Cartridge: looks like a Master System cartridge; try --console sms",
                            "Key CRC-32: 0xdeadbeef", "ROM size: unknown, give it with --size"));
    EXPECT_EQ(identification_json(Console::MD, found)["looks_like"], "sms");
}

// A serial no DAT entry has, and one that names no game, are one line each after the
// header's; the header's size stays.
TEST(IdentificationOutput, DatSerialsThatNameNoGame) {
    const struct {
        DatSerialResult result;
        const char* serial;
        std::size_t entries;
        const char* line;
        const char* result_name;
    } cases[] = {
        {DatSerialResult::NotListed, "T-99999-00", 0, "DAT: no entry has the serial T-99999-00",
         "not_listed"},
        {DatSerialResult::Shared, "00000000-00", 57,
         "DAT: the serial 00000000-00 is shared by 57 entries and names no game; it is not used",
         "shared"},
    };
    for (const auto& c : cases) {
        Identification found;
        found.md_header = md_header();
        found.rom_size = 524288;
        DatSerialLooked looked;
        looked.result = c.result;
        looked.serial = c.serial;
        looked.entries = c.entries;
        found.dat_serial = looked;
        const std::vector<std::string> lines = identification_lines(Console::MD, found);
        EXPECT_EQ(lines.at(lines.size() - 3), c.line);
        EXPECT_EQ(lines.back(),
                  "ROM size: 524288 bytes (512 KiB), from the header, confirmed on the bus");
        const json cartridge = identification_json(Console::MD, found);
        EXPECT_EQ(cartridge["dat_serial"]["result"], c.result_name);
        EXPECT_EQ(cartridge["dat_candidates"], json::array());
        EXPECT_EQ(cartridge["rom_size_source"], "header");
    }
}

// The retail candidates, then how many pre-release or re-release versions share the serial.
TEST(IdentificationOutput, RetailCandidatesAndTheOthersCounted) {
    for (const std::size_t others : {std::size_t{1}, std::size_t{9}}) {
        Identification found;
        found.md_header = md_header();
        found.rom_size = 524288;
        DatSerialLooked looked;
        looked.result = DatSerialResult::Found;
        looked.serial = "MK-1032-00";
        looked.entries = 1 + others;
        looked.others = others;
        looked.candidates.push_back({"Taz-Mania (World)",
                                     "Sega - Mega Drive - Genesis",
                                     "2026.10.07",
                                     524288,
                                     {"World"},
                                     true});
        found.dat_serial = looked;
        const std::vector<std::string> lines = identification_lines(Console::MD, found);
        const auto taz = std::find(lines.begin(), lines.end(),
                                   "DAT: Taz-Mania (World), 512 KiB (Sega - Mega Drive - "
                                   "Genesis 2026.10.07)");
        ASSERT_NE(taz, lines.end());
        ASSERT_NE(taz + 1, lines.end());
        EXPECT_EQ(*(taz + 1), others == 1 ? "DAT: and 1 pre-release or re-release version"
                                          : "DAT: and 9 pre-release or re-release versions");
        EXPECT_EQ(identification_json(Console::MD, found)["dat_serial"]["others"], others);
    }
}

TEST(DriveOutput, MountPointOnlyWhereThereIsOne) {
    const std::vector<DumperDrive> drives = {{'D', "/media/me/DUMPER", "DUMPER", "FW 1.0", ""},
                                             {'F', "", "OTHER", "FW 2", ""}};
    EXPECT_THAT(drive_lines(drives),
                ElementsAre("D:  /media/me/DUMPER  label \"DUMPER\"  firmware \"FW 1.0\"",
                            "F:  label \"OTHER\"  firmware \"FW 2\""));
    EXPECT_EQ(drives_json(drives), json::parse(R"j([
        {"drive": "D", "mount_point": "/media/me/DUMPER", "label": "DUMPER",
         "firmware_id": "FW 1.0"},
        {"drive": "F", "mount_point": null, "label": "OTHER", "firmware_id": "FW 2"}])j"));
    EXPECT_EQ(drives_json({}), json::array());
}

const ImageHashes kHashes{0x0badf00d, "0123456789abcdef0123456789abcdef",
                          "00112233445566778899aabbccddeeff00112233",
                          "abababababababababababababababababababababababababababababababab"};

TEST(SavedImageOutput, SizeCrcAndTheImageChecks) {
    SavedImage image{"out.md", 131072, kHashes, std::nullopt, std::nullopt, false};
    EXPECT_THAT(
        saved_image_lines(image),
        ElementsAre("Saved: out.md", "Size: 131072 bytes (128 KiB)", "CRC-32: 0x0badf00d",
                    "MD5: 0123456789abcdef0123456789abcdef",
                    "SHA-1: 00112233445566778899aabbccddeeff00112233",
                    "SHA-256: abababababababababababababababababababababababababababababababab",
                    "RetroAchievements hash: 0123456789abcdef0123456789abcdef",
                    "Vouched for by: nothing, read once"));
    EXPECT_EQ(saved_image_json(image),
              json::parse(R"j({"path": "out.md", "size": 131072, "crc32": "0x0badf00d",
                              "md5": "0123456789abcdef0123456789abcdef",
                              "sha1": "00112233445566778899aabbccddeeff00112233",
                              "sha256": "abababababababababababababababababababababababababababababababab",
                              "retroachievements_hash": "0123456789abcdef0123456789abcdef",
                              "checksum": null, "catalog_crc32": null, "verified": null,
                              "dat_conflicts": [], "not_the_serials_game": null,
                              "vouched_by": "nothing"})j"));

    image.checksum = ChecksumChecked{true, ChecksumCheck::Differs, 0x1234, 0x4321};
    image.catalog_crc = 0xf0f35c22;
    EXPECT_THAT(
        saved_image_lines(image),
        ElementsAre("Saved: out.md", "Size: 131072 bytes (128 KiB)", "CRC-32: 0x0badf00d",
                    "MD5: 0123456789abcdef0123456789abcdef",
                    "SHA-1: 00112233445566778899aabbccddeeff00112233",
                    "SHA-256: abababababababababababababababababababababababababababababababab",
                    "RetroAchievements hash: 0123456789abcdef0123456789abcdef",
                    "Internal checksum: the header says 0x1234, the image sums to 0x4321",
                    "Catalogue image CRC-32: 0xf0f35c22, differs",
                    "Vouched for by: nothing, read once"));
    EXPECT_EQ(saved_image_json(image)["checksum"],
              json::parse(R"j({"in_header": true, "result": "differs", "stated": "0x1234",
                              "computed": "0x4321"})j"));
    EXPECT_EQ(saved_image_json(image)["catalog_crc32"],
              json::parse(R"j({"expected": "0xf0f35c22", "matches": false})j"));

    image.checksum = ChecksumChecked{false, ChecksumCheck::CannotCheck, 0, std::nullopt};
    image.catalog_crc_matches = true;
    EXPECT_THAT(
        saved_image_lines(image),
        ElementsAre("Saved: out.md", "Size: 131072 bytes (128 KiB)", "CRC-32: 0x0badf00d",
                    "MD5: 0123456789abcdef0123456789abcdef",
                    "SHA-1: 00112233445566778899aabbccddeeff00112233",
                    "SHA-256: abababababababababababababababababababababababababababababababab",
                    "RetroAchievements hash: 0123456789abcdef0123456789abcdef",
                    "Internal checksum: no header to check",
                    "Catalogue image CRC-32: 0xf0f35c22, matches",
                    "Vouched for by: nothing, read once"));
}

TEST(SavedImageOutput, TheDatMatchFollowsTheCrcAndEachWitnessIsNamed) {
    SavedImage image{"g.md", 1024, kHashes};
    image.hashes.crc32 = 0x12345678;
    image.verified =
        DatVerified{"Game", "Game (World).md", "Sega - Mega Drive", "2024-01-02", DatHash::Sha1};
    image.witness = DumpWitness::Dat;
    EXPECT_THAT(
        saved_image_lines(image),
        ElementsAre("Saved: g.md", "Size: 1024 bytes (1 KiB)", "CRC-32: 0x12345678",
                    "MD5: 0123456789abcdef0123456789abcdef",
                    "SHA-1: 00112233445566778899aabbccddeeff00112233",
                    "SHA-256: abababababababababababababababababababababababababababababababab",
                    "RetroAchievements hash: 0123456789abcdef0123456789abcdef",
                    "Verified: Game (Sega - Mega Drive 2024-01-02, SHA-1)",
                    "Vouched for by: a DAT"));
    EXPECT_EQ(saved_image_json(image)["verified"],
              json::parse(R"j({"game": "Game", "rom": "Game (World).md",
                              "dat": "Sega - Mega Drive", "version": "2024-01-02",
                              "hash": "sha1"})j"));

    const struct {
        DumpWitness witness;
        const char* line;
        const char* name;
    } witnesses[] = {
        {DumpWitness::Dat, "Vouched for by: a DAT", "dat"},
        {DumpWitness::CatalogImageCrc, "Vouched for by: the catalogue's image CRC-32", "catalogue"},
        {DumpWitness::InternalChecksum, "Vouched for by: the header's checksum", "checksum"},
        {DumpWitness::SecondRead, "Vouched for by: a second read that matched", "second_read"},
        {DumpWitness::Nothing, "Vouched for by: nothing, read once", "nothing"},
    };
    for (const auto& c : witnesses) {
        image.witness = c.witness;
        EXPECT_EQ(saved_image_lines(image).back(), c.line);
        EXPECT_EQ(saved_image_json(image)["vouched_by"], c.name);
    }
}

TEST(DatLibraryOutput, DatsAndUnreadableFilesWithTheirLines) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("kestrel-cli-dats-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string good = (folder / "good.dat").string();
    const std::string bad = (folder / "bad.dat").string();
    std::ofstream(good) << "clrmamepro ( name \"Sega - Mega Drive - Genesis\" version \"7\" )\n"
                           "game ( name \"A\" rom ( name \"A.md\" size 4 crc 01020304 ) )\n";
    std::ofstream(bad) << "clrmamepro (\n name \"x\"\n";
    DatLibrary library;
    library.load({}, {good, bad, (folder / "gone.dat").string()});
    std::filesystem::remove_all(folder);

    EXPECT_THAT(dat_library_lines("/data/dat", library),
                ElementsAre("DAT folder: /data/dat",
                            "DAT: " + good +
                                "  \"Sega - Mega Drive - Genesis\" version \"7\", "
                                "1 entry, for md",
                            testing::StartsWith("Not read: " + bad + ":"),
                            "Not read: " + (folder / "gone.dat").string() + ": " +
                                library.errors()[1].what));
    const json report = dat_library_json("", library);
    EXPECT_EQ(report["folder"], nullptr);
    const json expected = {{"file", good},          {"name", "Sega - Mega Drive - Genesis"},
                           {"version", "7"},        {"entries", 1},
                           {"consoles", {"md"}},    {"verifies_anything", true},
                           {"entries_not_read", 0}, {"not_read", json::array()}};
    EXPECT_EQ(report["dats"], json::array({expected}));
    ASSERT_EQ(report["unreadable"].size(), 2u);
    EXPECT_EQ(report["unreadable"][0]["file"], bad);
    EXPECT_GT(report["unreadable"][0]["line"].get<int>(), 0);
    EXPECT_EQ(report["unreadable"][1]["line"], nullptr);
    EXPECT_THAT(dat_library_lines("", DatLibrary{}), ElementsAre("DAT folder: none", "No DATs"));
}

// A DAT's names reach the terminal escaped wherever they are printed: the Verified: line,
// a conflict, and the history's record of both.
TEST(SavedImageOutput, DatTextsAreEscaped) {
    SavedImage image{"g.md", 1024, kHashes};
    image.verified = DatVerified{"Game\x1b]0;owned\x07", "g.md", "Sega\r\nSaved: x",
                                 "1\xC2\x9B"
                                 "2J",
                                 DatHash::Sha1};
    image.conflicts.push_back(
        DatConflictFound{"Other\x1b[2J", "o.md", "Sega - Mega Drive", "v\x7f", DatHash::Md5});
    image.witness = DumpWitness::Dat;
    const std::vector<std::string> lines = saved_image_lines(image);
    EXPECT_THAT(lines, ::testing::Contains("Verified: Game\\x1b]0;owned\\x07 "
                                           "(Sega\\r\\nSaved: x 1\\u009b2J, SHA-1)"));
    EXPECT_THAT(lines, ::testing::Contains("CRC-32 matches Other\\x1b[2J (Sega - Mega Drive "
                                           "v\\x7f), but MD5 differs: not that game's "
                                           "known-good dump"));

    DumpRecord record;
    record.time = "2026-12-17T06:23:41Z";
    record.path = "/roms/a\x1b[1m.md";
    record.dat = image.verified;
    record.conflicts = image.conflicts;
    record.outcome = RecordedOutcome::Failed;
    record.failure = "save_failed\n";
    record.suspects.resize(2);
    record.suspects[0].line = "D3\x1b";
    record.suspects[0].contact = "A29";
    record.suspects[1].contact = "B1";
    EXPECT_THAT(dump_record_lines(record),
                ElementsAre("2026-12-17T06:23:41Z  md  failed  /roms/a\\x1b[1m.md",
                            "  Game: Game\\x1b]0;owned\\x07 (Sega\\r\\nSaved: x 1\\u009b2J, SHA-1)",
                            "  CRC-32 matches Other\\x1b[2J (Sega - Mega Drive v\\x7f), but MD5 "
                            "differs",
                            "  Vouched for by: nothing, not saved", "  Failed: save_failed\\n",
                            "  Contacts its reads named: A29 (D3\\x1b), B1"));

    // A shelf's cartridge whose image the library had.
    DumpRecord there;
    there.time = "2026-12-17T06:23:41Z";
    there.path = "/roms/a.md";
    there.outcome = RecordedOutcome::Saved;
    there.already_there = true;
    EXPECT_THAT(dump_record_lines(there),
                ::testing::Contains("  Already in the library: nothing stored"));
}

// What a DAT file holds reaches the terminal with its control characters escaped.
TEST(Printable, EscapesControlCharacters) {
    EXPECT_EQ(printable("Sonic \x1b[2J\t\r\n\x7f\xc2\x9b"
                        "31m caf\xc3\xa9"),
              "Sonic \\x1b[2J\\t\\r\\n\\x7f\\u009b31m caf\xc3\xa9");
    EXPECT_EQ(printable(std::string(1, '\0')), "\\x00");
}

// Unread entries are counted and the first named with their lines; a DAT that holds no
// entry able to verify says so; its texts are made printable.
TEST(DatLibraryLines, UnreadEntriesAndDatsThatVerifyNothing) {
    const auto folder = std::filesystem::temp_directory_path() /
                        ("kestrel-cli-unread-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string faults = (folder / "faults.dat").string();
    const std::string metadata = (folder / "metadata.dat").string();
    std::ofstream(faults) << "clrmamepro ( name \"Sega - Mega Drive\x1b[31m\" )\n"
                             "game ( name a rom ( size 4 crc 1 ) )\n"
                             "game ( name b rom ( size 4x crc 1 ) )\n"
                             "game ( name c rom ( size 4 crc 1 SHA1 0 ) )\n"
                             "game ( name d rom ( name d size 4 ) )\n"
                             "game ( name e rom ( size 4 crc 1 md5 0 ) )\n";
    std::ofstream(metadata) << "clrmamepro ( name \"Sega - Mega Drive\" )\n"
                               "game ( name \"Sonic\" genre \"Platform\" )\n";
    DatLibrary library;
    library.load({}, {faults, metadata});
    std::filesystem::remove_all(folder);

    EXPECT_THAT(
        dat_library_lines("", library),
        ElementsAre(
            "DAT folder: none",
            "DAT: " + faults + "  \"Sega - Mega Drive\\x1b[31m\" version \"\", 1 entry, for md",
            "  4 entries not read: line 3: size \"4x\" is not a number; line 4: a ROM: "
            "'SHA1' is not 'sha1': keys are lower case; line 5: ROM \"d\" has no crc; ...",
            "DAT: " + metadata +
                "  \"Sega - Mega Drive\" version \"\", 0 entries, for md, verifies "
                "nothing: no entry has a size and a CRC-32"));
    const json report = dat_library_json("", library);
    EXPECT_EQ(report["dats"][0]["entries_not_read"], 4);
    ASSERT_EQ(report["dats"][0]["not_read"].size(), 4u);
    EXPECT_EQ(report["dats"][0]["not_read"][3]["line"], 6);
    EXPECT_EQ(report["dats"][0]["not_read"][3]["reason"], "md5 \"0\" is not 32 hexadecimal digits");
    EXPECT_EQ(report["dats"][1]["verifies_anything"], false);
}

TEST(SizeText, WholeMibAndKibNamed) {
    EXPECT_EQ(size_text(1), "1 byte");
    EXPECT_EQ(size_text(1023), "1023 bytes");
    EXPECT_EQ(size_text(1536), "1536 bytes");
    EXPECT_EQ(size_text(2048), "2048 bytes (2 KiB)");
    EXPECT_EQ(size_text(3 * 1024 * 1024), "3145728 bytes (3 MiB)");
}

TEST(JsonText, BytesThatAreNotUtf8AreReplacedNotRefused) {
    const json value = {{"label", std::string("DUMP\xff")}};
    EXPECT_EQ(json_text(value), "{\"label\":\"DUMP\xef\xbf\xbd\"}");
}

TEST(DumperWaitOutput, TheWaitOnStandardErrorAndTheGiveUpAsTheFailure) {
    const DumperStillInUse still{"kestrel", 4242, std::chrono::milliseconds(60000)};
    for (bool as_json : {false, true}) {
        std::ostringstream out, err;
        const CommandIo io{out, err, as_json};
        const EventSink sink = telling_dumper_waits(io, [](const Event&) {});
        sink(DumperInUse{"kestrel", 4242, std::chrono::milliseconds(60000)});
        EXPECT_EQ(err.str(),
                  "kestrel-cli: the dumper is in use by kestrel (process 4242); "
                  "waiting for it, up to 60 s (Ctrl-C stops)\n");
        EXPECT_EQ(out.str(), "");
        nlohmann::json report = {{"command", "dump"}};
        EXPECT_EQ(fail_dumper_in_use(still, io, report), kDumperInUse);
        const std::string error =
            "the dumper is still in use by kestrel (process 4242) after 60 s; nothing was done";
        if (as_json) {
            const json parsed = json::parse(out.str());
            EXPECT_EQ(parsed["error"], error);
            EXPECT_EQ(parsed["status"], 4);
            EXPECT_EQ(parsed["holder"], json({{"program", "kestrel"}, {"process_id", 4242}}));
        } else {
            EXPECT_THAT(err.str(), ::testing::EndsWith("kestrel-cli: " + error + "\n"));
        }
    }
}

}  // namespace
}  // namespace kestrel::cli
