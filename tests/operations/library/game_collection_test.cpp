// The collection on real files: which games of a small DAT are had, from a dump history of
// the test's own and from library folders, by hash alone; and its fixdat, read back by the
// DAT reader the rest of Kestrel uses.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "catalog/dat_file.h"
#include "device/image_hashes.h"
#include "operations/dump/dump_history.h"
#include "operations/library/fixdat.h"
#include "operations/library/game_collection.h"
#include "tests/support/cartridge_builder.h"
#include "tests/support/key_window.h"
#include "tests/support/temporary_folder.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::HasSubstr;

std::string crc_text(std::uint32_t crc) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", crc);
    return text;
}

std::vector<std::uint8_t> md_rom(std::uint32_t seed) {
    return test::md_cartridge(64 * 1024, 0x1000 + seed, seed);
}

// A game of the DAT: its name, and the image the DAT lists for it.
struct Listed {
    std::string game;
    std::string rom;
    std::vector<std::uint8_t> image;
};

// A Logiqx XML <rom> line of `image` as No-Intro writes it: size, CRC-32, MD5 and SHA-1.
std::string rom_xml(const std::string& name, const std::vector<std::uint8_t>& image) {
    const ImageHashes hashes = hash_image(image.data(), image.size());
    return "<rom name=\"" + name + "\" size=\"" + std::to_string(image.size()) + "\" crc=\"" +
           crc_text(hashes.crc32) + "\" md5=\"" + hashes.md5 + "\" sha1=\"" + hashes.sha1 + "\"/>";
}

std::string dat_xml(const std::string& name, const std::vector<Listed>& games) {
    std::string text = "<?xml version=\"1.0\"?>\n<datafile><header><name>" + name +
                       "</name><description>" + name +
                       "</description><version>20240101</version></header>\n";
    for (const Listed& game : games)
        text += "<game name=\"" + game.game + "\"><description>" + game.game + "</description>" +
                rom_xml(game.rom, game.image) + "</game>\n";
    return text + "</datafile>\n";
}

class GameCollectionTest : public ::testing::Test {
  protected:
    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        // With the system's separators, as the folder search gives the paths it finds.
        const fs::path file = (root_ / fs::u8path(name)).make_preferred();
        fs::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return file.u8string();
    }

    DatFile read_dat(const std::string& name, const std::string& text) {
        const fs::path file = root_ / name;
        std::ofstream(file, std::ios::binary) << text;
        DatParseResult result = read_dat_file(file);
        EXPECT_TRUE(std::holds_alternative<DatFile>(result));
        return std::get<DatFile>(std::move(result));
    }

    // Records a saved dump of `path` in the test's own history, and reads the history back.
    void record_dump(const std::string& path, const std::vector<std::uint8_t>& image) {
        DumpRecord record;
        record.time = utc_time_now();
        record.path = path;
        record.size = static_cast<std::uint32_t>(image.size());
        record.hashes = hash_image(image.data(), image.size());
        record.vouched_by = DumpWitness::Dat;
        record.outcome = RecordedOutcome::Saved;
        ASSERT_TRUE(append_dump_record(root_ / "dumps.jsonl", record));
    }
    std::vector<DumpRecord> history() const {
        return read_dump_history(root_ / "dumps.jsonl").dumps;
    }

    test::TemporaryFolder folder_;
    const fs::path root_ = folder_.path();
};

TEST_F(GameCollectionTest, GamesAreHadByHashFromTheHistoryAndTheLibrary) {
    const std::vector<std::uint8_t> a = md_rom(1), b = md_rom(2), c = md_rom(3), d = md_rom(4),
                                    e = md_rom(5), f = md_rom(6), g = md_rom(7);
    // E's look-alike: E's size and CRC-32, another SHA-1.
    std::vector<std::uint8_t> e_alike = md_rom(50);
    test::forge_crc32(e_alike.data(), e_alike.size(), hash_image(e.data(), e.size()).crc32);
    const std::vector<Listed> listed = {
        {"Game A (World)", "Game A (World).md", a}, {"Game B (Japan)", "Game B (Japan).md", b},
        {"Game C (USA)", "Game C (USA).md", c},     {"Game D (Europe)", "Game D (Europe).md", d},
        {"Game E (USA)", "Game E (USA).md", e},     {"Game F (USA)", "Game F (USA).md", f},
        {"Game G (USA)", "Game G (USA).md", g}};
    const DatFile dat = read_dat("md.xml", dat_xml("Sega - Mega Drive - Genesis", listed));

    // A: in a sub-folder of the library, under a name of the user's own.
    const std::string a_path = write("library/sub/my a.bin", a);
    // B: a dump of the history, outside the library.
    const std::string b_path = write("dumps/b.md", b);
    record_dump(b_path, b);
    // C: a dump of the history whose file was deleted since.
    record_dump(write("dumps/c.md", c), c);
    fs::remove(root_ / "dumps/c.md");
    // D: a file of D's ROM name but other bytes.
    write("library/Game D (Europe).md", md_rom(40));
    // E: only its CRC-32 and size agree.
    write("library/e.md", e_alike);
    // F: beside a dump of the history, never dumped itself.
    const std::string f_path = write("dumps/f.md", f);
    // G: in a sub-folder of a history dump's folder: not searched.
    write("dumps/sub/g.md", g);

    const GameCollection counted =
        count_collection({dat}, {history(), {(root_ / "library").u8string()}});
    ASSERT_FALSE(counted.stopped);
    ASSERT_EQ(counted.dats.size(), 1u);
    const DatCollection& games = counted.dats[0];
    EXPECT_EQ(games.dat, 0u);
    EXPECT_EQ(games.have, 3u);
    EXPECT_EQ(games.missing(), 4u);
    using Game = CollectionGame;
    EXPECT_THAT(games.games,
                ElementsAre(AllOf(Field(&Game::name, "Game A (World)"), Field(&Game::have, true),
                                  Field(&Game::path, a_path)),
                            AllOf(Field(&Game::have, true), Field(&Game::path, b_path)),
                            AllOf(Field(&Game::have, false), Field(&Game::path, "")),
                            Field(&Game::have, false), Field(&Game::have, false),
                            AllOf(Field(&Game::have, true), Field(&Game::path, f_path)),
                            Field(&Game::have, false)));
    // b, f (the dumps' folder), the deleted c, and a, d, e of the library.
    EXPECT_EQ(counted.files, 6u);
    EXPECT_EQ(counted.unreadable, 1u);
}

TEST_F(GameCollectionTest, EachDatOfTheseConsolesCountsTheSameFiles) {
    const std::vector<std::uint8_t> a = md_rom(1), b = md_rom(2);
    const std::vector<std::uint8_t> s = test::sms_cartridge(32 * 1024, 0x77, 9);
    const DatFile no_intro = read_dat(
        "1.xml", dat_xml("Sega - Mega Drive - Genesis", {{"A", "A.md", a}, {"B", "B.md", b}}));
    const DatFile other_system =
        read_dat("2.xml", dat_xml("Nintendo - Game Boy", {{"A", "A.gb", a}}));
    const DatFile sms = read_dat("3.xml", dat_xml("Sega - Master System - Mark III",
                                                  {{"S", "S.sms", s}, {"A", "A.sms", a}}));
    write("library/a.md", a);
    write("library/s.sms", s);

    const GameCollection counted =
        count_collection({no_intro, other_system, sms}, {{}, {(root_ / "library").u8string()}});
    // The Game Boy DAT is not one of ours; the MD image counts in both DATs that list it.
    ASSERT_EQ(counted.dats.size(), 2u);
    EXPECT_EQ(counted.dats[0].dat, 0u);
    EXPECT_EQ(counted.dats[0].have, 1u);
    EXPECT_EQ(counted.dats[1].dat, 2u);
    EXPECT_EQ(counted.dats[1].have, 2u);
}

TEST_F(GameCollectionTest, AGameOfSeveralRomsIsHadOnlyWithThemAll) {
    const std::vector<std::uint8_t> one = md_rom(1), two = md_rom(2);
    const DatFile dat = read_dat(
        "md.xml",
        "<datafile><header><name>Sega - Mega Drive - Genesis</name></header>"
        "<game name=\"Two Parts\">" +
            rom_xml("part 1.bin", one) + rom_xml("part 2.bin", two) + "</game></datafile>");
    write("library/part 1.bin", one);
    const CollectionPlaces places{{}, {(root_ / "library").u8string()}};
    EXPECT_EQ(count_collection({dat}, places).dats.at(0).have, 0u);
    write("library/other name.md", two);
    EXPECT_EQ(count_collection({dat}, places).dats.at(0).have, 1u);
}

TEST_F(GameCollectionTest, AStopEndsTheCountWithNothingHad) {
    const std::vector<std::uint8_t> a = md_rom(1);
    const DatFile dat =
        read_dat("md.xml", dat_xml("Sega - Mega Drive - Genesis", {{"A", "A.md", a}}));
    write("library/a.md", a);
    const std::atomic<bool> stop{true};
    const GameCollection counted =
        count_collection({dat}, {{}, {(root_ / "library").u8string()}}, {}, &stop);
    EXPECT_TRUE(counted.stopped);
    EXPECT_TRUE(counted.dats.empty());
}

TEST_F(GameCollectionTest, TheFixdatListsTheMissingGamesAndReadsBack) {
    const std::vector<std::uint8_t> a = md_rom(1), b = md_rom(2), c = md_rom(3);
    // Names that XML must escape, and a text DAT's byte that is no UTF-8.
    const DatFile dat = read_dat(
        "md.dat",
        "clrmamepro ( name \"Sega - Mega Drive - Genesis\" version 20240101 )\n"
        "game ( name \"Tom & Jerry <\\\"Frantic\\\"> (USA)\" rom ( name \"T&J.md\" size " +
            std::to_string(b.size()) + " crc " + crc_text(hash_image(b.data(), b.size()).crc32) +
            " sha1 " + hash_image(b.data(), b.size()).sha1 +
            " ) )\n"
            "game ( name \"Kid \xE9 (Japan)\" rom ( name \"kid.md\" size " +
            std::to_string(c.size()) + " crc " + crc_text(hash_image(c.data(), c.size()).crc32) +
            " md5 " + hash_image(c.data(), c.size()).md5 +
            " ) )\n"
            "game ( name \"Had (USA)\" rom ( name \"had.md\" size " +
            std::to_string(a.size()) + " crc " + crc_text(hash_image(a.data(), a.size()).crc32) +
            " ) )\n");
    ASSERT_EQ(dat.entries.size(), 3u);
    write("library/had.md", a);
    const GameCollection counted = count_collection({dat}, {{}, {(root_ / "library").u8string()}});
    ASSERT_EQ(counted.dats.at(0).missing(), 2u);

    const std::string out = (root_ / "out" / "fixdat.dat").u8string();
    FileError cause;
    EXPECT_FALSE(write_fixdat(out, dat, counted.dats[0], cause)) << "no such folder yet";
    fs::create_directories(root_ / "out");
    ASSERT_TRUE(write_fixdat(out, dat, counted.dats[0], cause)) << cause.system_text;

    DatParseResult result = read_dat_file(fs::u8path(out));
    ASSERT_TRUE(std::holds_alternative<DatFile>(result)) << std::get<DatError>(result).what;
    const DatFile fixdat = std::get<DatFile>(std::move(result));
    EXPECT_EQ(fixdat.name, "Sega - Mega Drive - Genesis (fixdat)");
    EXPECT_EQ(fixdat.version, "20240101 fixdat");
    EXPECT_THAT(fixdat.description, HasSubstr("Sega - Mega Drive - Genesis (20240101)"));
    EXPECT_EQ(fixdat.consoles, DatConsoles::MD);
    EXPECT_EQ(fixdat.unread_count, 0u);
    ASSERT_EQ(fixdat.entries.size(), 2u);
    const auto same_rom = [](const DatEntry& read, const DatEntry& listed) {
        EXPECT_EQ(read.rom, listed.rom);
        EXPECT_EQ(read.size, listed.size);
        EXPECT_EQ(read.crc, listed.crc);
        EXPECT_EQ(read.md5, listed.md5);
        EXPECT_EQ(read.sha1, listed.sha1);
    };
    EXPECT_EQ(fixdat.entries[0].game, "Tom & Jerry <\"Frantic\"> (USA)");
    same_rom(fixdat.entries[0], dat.entries[0]);
    EXPECT_EQ(fixdat.entries[1].game, "Kid \xEF\xBF\xBD (Japan)");
    same_rom(fixdat.entries[1], dat.entries[1]);

    std::stringstream text;
    text << std::ifstream(fs::u8path(out)).rdbuf();
    EXPECT_THAT(text.str(), HasSubstr("<!DOCTYPE datafile PUBLIC \"-//Logiqx//DTD ROM Management "
                                      "Datafile//EN\""));
    EXPECT_THAT(text.str(), HasSubstr("<description>Tom &amp; Jerry &lt;&quot;Frantic&quot;&gt; "
                                      "(USA)</description>"));
}

}  // namespace
}  // namespace kestrel
