// kestrel-cli verify on image files on disk, its exit statuses, and kestrel-cli history after
// a dump on the simulated dumper.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "cartridge/md_checksum.h"
#include "cartridge/sms_checksum.h"
#include "cli/commands/commands.h"
#include "cli/exit_status.h"
#include "device/device_link.h"
#include "device/image_hashes.h"
#include "device/platform.h"
#include "operations/dump/dump_history.h"
#include "sim/sim_dumper.h"
#include "sim/sim_platform.h"
#include "tests/cartridge/header_fixtures.h"
#include "tests/cli/command_rig.h"
#include "tests/support/key_window.h"

namespace kestrel::cli {
namespace {

using ::testing::HasSubstr;
using json = nlohmann::json;

// Runs kestrel-cli's verify and history commands inside the test process and compares their exit
// statuses, standard output and standard error. The verify tests write images and a DAT built from
// real hashes into the rig's folder, then check that a DAT, a header checksum or nothing vouches
// for each file, in text and in JSON. Files with a forged CRC-32 show that a stronger hash
// overrules a matching CRC-32. The history test first makes a dump on a simulated dumper, because
// that dump writes the record the later history commands read back.
class VerifyHistoryTest : public CommandRig {};

// An MD image whose header states its checksum rightly.
std::vector<std::uint8_t> md_with_checksum(std::size_t size) {
    std::vector<std::uint8_t> image = test::md_image(size);
    // The Mega Drive sum covers the words from 0x200 on, so storing it at 0x18E, big-endian,
    // leaves the sum itself unchanged.
    test::put_be16(image, 0x18E, md_checksum(image.data(), image.size()));
    return image;
}

// Gives the eight zero-padded hex digits a DAT's crc field holds: 0x1a2b becomes "00001a2b". The
// ninth byte of the buffer is the terminator.
std::string crc_text(std::uint32_t crc) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", crc);
    return text;
}

// Each case runs one command line against the same set of files. A run is kDone only if everything
// it names is vouched for; one unvouched, conflicting or missing file makes it kFailed, and
// arguments that name no file or no console give kBadUsage.
TEST_F(VerifyHistoryTest, ExitStatusesAndWhatVouches) {
    const auto good = test::patterned_bytes(128 * 1024, 1);
    const ImageHashes listed = hash_image(good.data(), good.size());
    // Flipping one bit makes a different image of the same size, and forging then brings its
    // CRC-32 back to the listed one. Size and CRC-32 therefore match the DAT while MD5 and SHA-1
    // do not, which is what a conflict needs.
    auto forged = good;
    forged[100] ^= 1;
    test::forge_crc32(forged.data(), forged.size(), listed.crc32);

    const std::string dat = (folder_ / "set.dat").string();
    // The entry carries all three hashes, so the first case can show that SHA-1 is the one
    // reported. The DAT lies in the folder that a later case verifies whole.
    std::ofstream(dat) << "clrmamepro ( name \"Sega - Mega Drive\" version 9 )\n"
                       << "game ( name \"Listed\" rom ( name listed.md size " << good.size()
                       << " crc " << crc_text(listed.crc32) << " md5 " << listed.md5 << " sha1 "
                       << listed.sha1 << " ) )\n";
    // The extensions matter, since verify picks the console from them: .md, .bin and .gen are read
    // as Mega Drive, .sms as Master System. The content of unknown.md and small.sms has no valid
    // checksum and no DAT entry.
    const std::string listed_file = write("listed.md", good);
    const std::string forged_file = write("forged.bin", forged);
    const std::string summed_file = write("summed.gen", md_with_checksum(256 * 1024));
    const std::string unknown_file = write("unknown.md", test::patterned_bytes(64 * 1024, 2));
    const std::string sms_file = write("small.sms", test::patterned_bytes(32 * 1024, 3));

    // The name only labels a failure. An empty text is found in any output, so the usage cases
    // check the status alone.
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        int status;
        const char* text;  // a line the output holds
    } cases[] = {
        {"a DAT vouches, SHA-1 decides",
         {"verify", listed_file, "--dat", dat},
         kDone,
         "Verified: Listed (Sega - Mega Drive 9, SHA-1)"},
        {"the header's checksum vouches",
         {"verify", summed_file},
         kDone,
         "Vouched for by: the header's checksum"},
        {"a forged CRC-32 is a conflict",
         {"verify", forged_file, "--dat", dat},
         kFailed,
         "CRC-32 matches Listed (Sega - Mega Drive 9), but SHA-1 differs: not that game's "
         "known-good dump"},
        {"nothing vouches", {"verify", unknown_file}, kFailed, "Vouched for by: nothing"},
        {"two files: a line each",
         {"verify", listed_file, unknown_file, "--dat", dat},
         kFailed,
         "NOTHING     (no title)  "},
        {"a missing file",
         {"verify", (folder_ / "gone.md").string()},
         kFailed,
         "Not checked: no such file"},
        {"a folder: a line each",
         {"verify", folder_.string(), "--dat", dat},
         kFailed,
         "CONFLICT    Listed (SHA-1 differs)  "},
        {"the extension names SMS", {"verify", sms_file}, kFailed, "Console: sms"},
        {"--console overrides",
         {"verify", "--console", "sms", unknown_file},
         kFailed,
         "Console: sms"},
        {"no console from the extension", {"verify", dat}, kBadUsage, ""},
        {"no file", {"verify"}, kBadUsage, ""},
    };
    // The checks are EXPECTs, so one failing case does not keep the rest from running.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.arguments), c.status) << err_.str();
        EXPECT_THAT(out_.str(), HasSubstr(c.text));
    }
}

// This DAT gives a CRC-32 and an MD5 but no SHA-1, so the conflict has to be decided by, and
// reported as, md5.
TEST_F(VerifyHistoryTest, JsonCarriesTheHashesAndTheConflicts) {
    const auto good = test::patterned_bytes(64 * 1024, 4);
    const ImageHashes listed = hash_image(good.data(), good.size());
    auto forged = good;
    forged[7] ^= 0x80;
    test::forge_crc32(forged.data(), forged.size(), listed.crc32);
    const std::string dat = (folder_ / "set.dat").string();
    std::ofstream(dat) << "clrmamepro ( name \"Set\" version 1 )\n"
                       << "game ( name \"G\" rom ( name g.md size " << good.size() << " crc "
                       << crc_text(listed.crc32) << " md5 " << listed.md5 << " ) )\n";
    const std::string file = write("forged.md", forged);

    EXPECT_EQ(run({"verify", file, "--dat", dat, "--json"}), kFailed);
    const json report = json::parse(out_.str());
    EXPECT_EQ(report["status"], kFailed);
    const json& image = report["files"][0]["image"];
    // The expected hashes are taken from the forged bytes, not from the DAT's entry: the report
    // must describe the file on disk even when its CRC-32 points at another image.
    const ImageHashes hashes = hash_image(forged.data(), forged.size());
    EXPECT_EQ(image["md5"], hashes.md5);
    EXPECT_EQ(image["sha1"], hashes.sha1);
    EXPECT_EQ(image["sha256"], hashes.sha256);
    EXPECT_EQ(image["retroachievements_hash"], hashes.md5);
    // The matching CRC-32 must not count as verification. The field is present and null, and the
    // game it resembles appears only under dat_conflicts.
    EXPECT_EQ(image["verified"], nullptr);
    // The whole array is compared, so a second conflict or an extra field fails. The version is a
    // string, though the DAT writes it as a bare 1.
    EXPECT_EQ(image["dat_conflicts"],
              json::parse(R"([{"game": "G", "rom": "g.md", "dat": "Set", "version": "1",
                              "hash": "md5"}])"));
    EXPECT_EQ(image["vouched_by"], "nothing");
}

// An SMS image whose header states its checksum rightly.
std::vector<std::uint8_t> sms_with_checksum() {
    // The image is 0x8000 bytes long, so the header at 0x7FF0 is its last 16 bytes.
    std::vector<std::uint8_t> image = test::sms_image(32 * 1024, 0x7FF0, 0xC);
    const std::uint16_t sum = *sms_checksum(image.data(), image.size(), 0xC, 0x7FF0);
    // The checksum field is little-endian, unlike the Mega Drive's: a sum of 0x1234 is stored as
    // 0x34, then 0x12. It lies in the header, which the sum leaves out, so writing it does not
    // make the sum stale.
    image[0x7FFA] = static_cast<std::uint8_t>(sum);
    image[0x7FFB] = static_cast<std::uint8_t>(sum >> 8);
    return image;
}

// A folder tree of images: a line each in path order, then the summary; in JSON one object
// each with its result, and the summary.
TEST_F(VerifyHistoryTest, AFolderGetsALineEachAndASummary) {
    const auto good = test::patterned_bytes(64 * 1024, 5);
    const ImageHashes listed = hash_image(good.data(), good.size());
    // Unrelated content of the listed size, not a near copy: once the CRC-32 is forged, only the
    // SHA-1 tells it from the listed game.
    auto forged = test::patterned_bytes(64 * 1024, 6);
    test::forge_crc32(forged.data(), forged.size(), listed.crc32);
    const std::string dat = (folder_ / "set.dat").string();
    std::ofstream(dat) << "clrmamepro ( name \"Sega - Mega Drive\" version 9 )\n"
                       << "game ( name \"Listed Game\" rom ( name listed.md size " << good.size()
                       << " crc " << crc_text(listed.crc32) << " sha1 " << listed.sha1 << " ) )\n";
    const std::filesystem::path roms = folder_ / "roms";
    std::filesystem::create_directories(roms / "md" / "hacks" / "old");
    std::filesystem::create_directories(roms / "sms");
    write("roms/md/listed.md", good);
    write("roms/md/hacks/old/forged.bin", forged);
    write("roms/md/summed.gen", md_with_checksum(128 * 1024));
    // Not an image extension, so the walk must pass it over; it is missing from the count of six
    // below.
    write("roms/md/notes.txt", {'n', 'o'});
    write("roms/sms/summed.sms", sms_with_checksum());
    write("roms/sms/unknown.sms", test::patterned_bytes(16 * 1024, 7));
    // An empty file does have an image extension, so it is counted, as unreadable, rather than
    // skipped.
    write("roms/sms/bad.sms", {});
    // As the folder walk names them: the system's own separators.
    const auto path = [&](const char* name) {
        return (roms / std::filesystem::u8path(name)).make_preferred().string();
    };

    // A person's terminal: the bar on standard error, the lines alone on standard output.
    CommandLine line;
    // A false result means there is a command to run. The test parses and runs by hand, instead of
    // through run, to pass a CommandIo of its own.
    ASSERT_FALSE(parse_command_line({"verify", roms.string(), "--dat", dat}, line, out_, err_));
    const CommandIo io{out_, err_, false, true};
    EXPECT_EQ(run_command(line, io), kFailed);
    // The whole output is compared, so any trace of the progress bar on standard output fails. The
    // result word is padded to 12 columns. Each file falls into exactly one count, 1 + 2 + 1 + 1 +
    // 1 = 6: the conflict is not also counted as vouched for by nothing.
    EXPECT_EQ(out_.str(),
              "CONFLICT    Listed Game (SHA-1 differs)  " + path("md/hacks/old/forged.bin") +
                  "\n"
                  "OK          Listed Game  " +
                  path("md/listed.md") + "\n" + "CHECKSUM    KESTREL TEST CARTRIDGE  " +
                  path("md/summed.gen") + "\n" + "UNREADABLE  the file is empty  " +
                  path("sms/bad.sms") + "\n" + "CHECKSUM    (no title)  " + path("sms/summed.sms") +
                  "\n" + "NOTHING     (no title)  " + path("sms/unknown.sms") + "\n" +
                  "\n"
                  "Files: 6\n"
                  "Verified by a DAT: 1\n"
                  "Vouched for by the checksum or the catalogue: 2\n"
                  "Vouched for by nothing: 1\n"
                  "DAT conflicts: 1\n"
                  "Unreadable: 1\n");
    // The bar reaches 100% although one file could not be read.
    EXPECT_THAT(err_.str(), HasSubstr("[####################] 100%"));
    EXPECT_THAT(err_.str(), HasSubstr("kestrel-cli: not every file is vouched for"));

    EXPECT_EQ(run({"verify", roms.string(), "--dat", dat, "--json"}), kFailed);
    const json report = json::parse(out_.str());
    EXPECT_EQ(report["status"], kFailed);
    EXPECT_EQ(report["summary"], json::parse(R"({"files": 6, "ok": 1, "checksum": 2,
        "nothing": 1, "conflict": 1, "unreadable": 1})"));
    std::vector<std::string> results;
    for (const json& file : report["files"])
        results.push_back(file["path"].get<std::string>() + " " +
                          file["result"].get<std::string>());
    EXPECT_THAT(results,
                ::testing::ElementsAre(
                    path("md/hacks/old/forged.bin") + " conflict", path("md/listed.md") + " ok",
                    path("md/summed.gen") + " checksum", path("sms/bad.sms") + " unreadable",
                    path("sms/summed.sms") + " checksum", path("sms/unknown.sms") + " nothing"));
    // The indexes follow the path order checked above: 1 is md/listed.md, 3 is sms/bad.sms and 4
    // is sms/summed.sms.
    EXPECT_EQ(report["files"][1]["image"]["verified"]["game"], "Listed Game");
    EXPECT_EQ(report["files"][3]["error"], "the file is empty");
    EXPECT_EQ(report["files"][4]["console"], "sms");

    // Only vouched files: 0. A folder with no image: 1, and says so.
    EXPECT_EQ(
        run({"verify", (roms / "md" / "listed.md").string(), path("md/summed.gen"), "--dat", dat}),
        kDone);
    // Two files named one by one get the summary too, not only a folder.
    EXPECT_THAT(out_.str(), HasSubstr("Vouched for by nothing: 0\n"));
    std::filesystem::create_directory(folder_ / "no-images");
    EXPECT_EQ(run({"verify", (folder_ / "no-images").string()}), kFailed);
    EXPECT_THAT(err_.str(), HasSubstr("no image file (.md, .gen, .bin or .sms)"));
}

#ifndef _WIN32
// A file that cannot be read (here a link to nothing and a FIFO, as root reads whatever the
// permissions say) is a line and a count, never the end of the run; the FIFO blocks nothing.
TEST_F(VerifyHistoryTest, UnreadableFilesAreCountedNotFatal) {
    const std::string summed = write("summed.md", md_with_checksum(64 * 1024));
    // The link's target is never created, so the walk finds the name but nothing behind it.
    std::filesystem::create_symlink(folder_ / "gone.md", folder_ / "dangling.md");
    const std::string fifo = (folder_ / "pipe.sms").string();
    // Opening a FIFO for reading waits until something opens it for writing, and nothing here
    // does. The command must see the file's type first, or this test would hang.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);

    EXPECT_EQ(run({"verify", folder_.string()}), kFailed);
    // The order is again by path: dangling.md, pipe.sms, summed.md.
    EXPECT_EQ(out_.str(), "UNREADABLE  no such file  " + (folder_ / "dangling.md").string() +
                              "\n"
                              "UNREADABLE  not a regular file  " +
                              fifo + "\n" + "CHECKSUM    KESTREL TEST CARTRIDGE  " + summed + "\n" +
                              "\nFiles: 3\nVerified by a DAT: 0\n"
                              "Vouched for by the checksum or the catalogue: 1\n"
                              "Vouched for by nothing: 0\nDAT conflicts: 0\nUnreadable: 2\n");
    // Named alone, the FIFO gets today's block.
    EXPECT_EQ(run({"verify", fifo}), kFailed);
    EXPECT_EQ(out_.str(), "File: " + fifo + "\nNot checked: not a regular file\n");
}
#endif

// The history in a data folder of the test's own.
class HistoryCommandTest : public VerifyHistoryTest {
  protected:
    void SetUp() override {
        // The data folder is switched before any command runs, so the history starts empty and the
        // user's own is left alone.
        VerifyHistoryTest::SetUp();
        use_own_data_folder();
    }
};

TEST_F(HistoryCommandTest, ADumpIsListedNewestFirstAndDamagedLinesAreCounted) {
    // A history that does not exist yet is not an error.
    EXPECT_EQ(run({"history"}), kDone);
    EXPECT_EQ(out_.str(), "No dumps yet\n");

    sim::SimPlatform platform;
    const auto rom = md_with_checksum(128 * 1024);
    sim::SimDumper dumper(sim::Console::MD, rom, "KESTREL",
                          {'K', 'S', 'T', ' ', 'F', 'W', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    platform.attach('E', &dumper);
    // The link is global state. It is reset before the simulated platform is set, and again after
    // it is removed, so that no connection carries over in either direction.
    device_link = DeviceLink{};
    set_platform(&platform);
    const std::string image = (folder_ / "first.md").string();
    // The status is kept and asserted only after the platform is unset. A failing ASSERT returns
    // at once, which would leave the global platform pointing at a local object that is gone.
    const int dumped = run({"dump", "--console", "md", "--size", "128K", "-o", image});
    set_platform(nullptr);
    device_link = DeviceLink{};
    ASSERT_EQ(dumped, kDone) << err_.str();
    // A crash cut a later line short.
    std::ofstream(default_history_file(), std::ios::app) << "{\"time\": \"20";

    // A damaged line does not fail the command: the intact dump is still listed and the damage
    // only counted.
    EXPECT_EQ(run({"history", "--json"}), kDone);
    const json report = json::parse(out_.str());
    EXPECT_EQ(report["damaged_lines"], 1);
    ASSERT_EQ(report["dumps"].size(), 1u);
    const json& dump = report["dumps"][0];
    EXPECT_EQ(dump["path"], std::filesystem::absolute(image).u8string());
    EXPECT_EQ(dump["console"], "md");
    EXPECT_EQ(dump["size"], 128 * 1024);
    EXPECT_EQ(dump["sha1"], hash_image(rom.data(), rom.size()).sha1);
    EXPECT_EQ(dump["title"], "KESTREL TEST CARTRIDGE");
    EXPECT_EQ(dump["serial"], "GM 00000001-00");
    // No DAT is given, so the header checksum written by md_with_checksum is what vouches.
    EXPECT_EQ(dump["vouched_by"], "checksum");
    EXPECT_EQ(dump["outcome"], "saved");
    EXPECT_EQ(dump["second_read"]["result"], "none");
    EXPECT_EQ(dump["dumper"]["label"], "KESTREL");
    // The warning goes to standard error, which keeps standard output parsable as JSON.
    EXPECT_THAT(err_.str(), HasSubstr("1 damaged line of"));

    // A second record, written as the dump would, comes first.
    DumpRecord later = *parse_dump_record(dump.dump());
    later.path = "/roms/later.md";
    ASSERT_TRUE(append_dump_record(default_history_file(), later));
    EXPECT_EQ(run({"history", "--last", "1"}), kDone);
    EXPECT_THAT(out_.str(), HasSubstr("/roms/later.md"));
    EXPECT_THAT(out_.str(), ::testing::Not(HasSubstr("first.md")));
    // Zero is refused as bad usage rather than taken as an empty list or as no limit.
    EXPECT_EQ(run({"history", "--last", "0"}), kBadUsage);
}

}  // namespace
}  // namespace kestrel::cli
