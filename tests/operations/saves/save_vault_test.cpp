// The save vault on real files: one file per distinct save, one index line per version, a
// damaged line skipped and counted, pruning only when asked, and the game a save belongs to
// found from the header and the dump history.

#include "operations/saves/save_vault.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <fstream>

#include "device/image_hashes.h"
#include "operations/saves/rom_file_game.h"
#include "operations/saves/save_game.h"
#include "save_memory_rig.h"
#include "tests/cartridge/header_fixtures.h"

namespace kestrel::test {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

// Runs the save vault and the lookup of a save's game against real files. Each vault test opens a
// vault in its own temporary folder, stores patterned saves for games built here or read from a
// ROM image, then compares the returned versions with the index and the folders on disk. The games
// built here share one serial and one checksum whatever their name, so on one console two names
// still mean the same cartridge; a test that wants another cartridge changes the checksum or the
// console. The order of the stores matters, because versions are listed newest first and the first
// save picks the folder. The last test uses no vault and checks only how a header and a dump
// history name a game.
SaveGame game(const std::string& name, Console console = Console::MD) {
    SaveGame g;
    g.console = console;
    g.name = name;
    g.serial = "GM 00001009-00";
    g.checksum = "0x1a2b";
    return g;
}

std::vector<std::string> files_in(const fs::path& folder) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no set order, so the names are sorted to let a test compare them in
    // sequence.
    std::sort(names.begin(), names.end());
    return names;
}

// A ROM file Kestrel never dumped names its game: by its own SHA-1 or MD5 first (a newer
// version of the same header waits), else by its header's serial and checksum; the ROM of
// another cartridge names none.
TEST(SaveVault, ARomFileFromElsewhereFindsItsGamesNewestVersion) {
    TemporaryFolder data;
    const SaveVault vault(data.path() / "saves");
    const std::vector<std::uint8_t> image = md_image(128 * 1024);
    // The stream is a temporary that closes at the end of its statement, so the bytes are on disk
    // before the path is returned and the file is read back.
    const auto write_rom = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const fs::path path = data.path() / name;
        std::ofstream(path, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        return path;
    };
    // With an empty dump history, what is known of the game has to come from the file itself.
    const std::optional<RomFileGame> rom =
        rom_file_game(write_rom("Game (World).bin", image), DumpHistory{}, nullptr);
    ASSERT_TRUE(rom);
    EXPECT_EQ(rom->game.rom_sha1, hash_image(image.data(), image.size()).sha1);
    // The vault holds nothing yet, so a ROM that names its game still has no version.
    EXPECT_FALSE(newest_version_of(vault, *rom));

    // Built from the same image but without a dump, this game carries the header's serial and
    // checksum and no ROM hash, so the first match can rest on the header alone.
    const SaveGame read_before_a_dump =
        save_game_of(Console::MD, image.data(), image.size(), DumpHistory{});
    const auto by_header = vault.store(read_before_a_dump, save_pattern(8192, 1), kSourceCartridge);
    ASSERT_TRUE(by_header);
    EXPECT_EQ(newest_version_of(vault, *rom)->id, by_header->id);

    // The reverse case: no serial and no checksum, just the ROM's MD5 to tie this save to the
    // file.
    SaveGame played;
    played.console = Console::MD;
    played.name = "Game (World)";
    played.rom_md5 = rom->game.rom_md5;
    const auto by_rom = vault.store(played, save_pattern(8192, 2), import_source("mednafen"));
    // Stored last on purpose. If the newest match of either kind won, this version would be
    // returned; the expected answer is the older one, tied by MD5.
    const auto newer_by_header =
        vault.store(read_before_a_dump, save_pattern(8192, 3), kSourceCartridge);
    ASSERT_TRUE(by_rom && newer_by_header);
    EXPECT_EQ(newest_version_of(vault, *rom)->id, by_rom->id);

    std::vector<std::uint8_t> other = image;
    const std::string serial = "GM 00000002-00";
    // The 14 characters fill 0x180 to 0x18D and stop just before the header checksum at 0x18E,
    // which stays as it was. The serial and the hashes of the whole file now differ, so an equal
    // checksum alone must not match the stored saves.
    std::copy(serial.begin(), serial.end(), other.begin() + 0x180);
    const std::optional<RomFileGame> stranger =
        rom_file_game(write_rom("Other.md", other), DumpHistory{}, nullptr);
    ASSERT_TRUE(stranger);
    EXPECT_FALSE(newest_version_of(vault, *stranger));
}

TEST(SaveVault, KeepsOneFilePerDistinctSaveAndALinePerVersion) {
    TemporaryFolder data;
    const SaveVault vault(data.path() / "saves");
    const Bytes first = save_pattern(8192, 1), second = save_pattern(8192, 2);

    const auto a = vault.store(game("Sonic: The Hedgehog?"), first, kSourceCartridge);
    // The same bytes a second time: a new version with its own id and note, but no second file.
    const auto b = vault.store(game("Sonic: The Hedgehog?"), first, kSourceCartridge, "again");
    const auto c = vault.store(game("Sonic: The Hedgehog?"), second, import_source("mednafen"));
    ASSERT_TRUE(a && b && c);

    // The colon and the question mark are dropped from the folder name and the console is added;
    // the game's own name is not what is checked here.
    EXPECT_EQ(a->folder, "Sonic The Hedgehog (MD)");
    EXPECT_NE(a->id, b->id);
    EXPECT_EQ(a->sha1, save_sha1(first));
    const fs::path folder = vault.folder() / a->folder;
    // Three versions leave two files, since a file is named by the SHA-1 of its content and the
    // first two stores share one.
    EXPECT_THAT(files_in(folder), ::testing::UnorderedElementsAre(save_sha1(first) + ".sav",
                                                                  save_sha1(second) + ".sav"));
    EXPECT_EQ(read_file(vault.file_of(*a).string()), first);

    const SaveVersions versions = vault.versions();
    ASSERT_EQ(versions.versions.size(), 3u);
    EXPECT_EQ(versions.versions[0].id, c->id);  // newest first
    EXPECT_EQ(versions.versions[0].source, "import:mednafen");
    EXPECT_EQ(versions.versions[1].note, "again");
    EXPECT_EQ(versions.versions[2].game.serial, "GM 00001009-00");
    EXPECT_EQ(versions.versions[2].size, 8192u);
    EXPECT_EQ(vault.bytes_of(versions.versions[0]), second);
}

TEST(SaveVault, SkipsAndCountsDamagedLinesAndRefusesAFolderOutsideTheVault) {
    TemporaryFolder data;
    const SaveVault vault(data.path() / "saves");
    ASSERT_TRUE(vault.store(game("Columns"), save_pattern(64, 3), kSourceFile));
    {
        std::ofstream index(vault.index_file(), std::ios::app | std::ios::binary);
        // Valid JSON with a 40-character hash, but its folder climbs out of the vault, so it must
        // count as damaged and not as a version.
        index << "{\"id\": \"x\", \"time\": \"t\", \"folder\": \"../../etc\", \"sha1\": \""
              << std::string(40, 'a') << "\"}\n";
        index << "not json\n{\"id\": \"cut";  // a crash cut the last line
    }
    // The index now ends in a cut line with no line break. This store has to start a line of its
    // own; joined to the cut one, it would be lost and only one version would be left below.
    ASSERT_TRUE(vault.store(game("Columns"), save_pattern(64, 4), kSourceFile));
    const SaveVersions versions = vault.versions();
    EXPECT_EQ(versions.versions.size(), 2u);
    // The three are the folder outside the vault, the text that is not JSON and the cut line.
    EXPECT_EQ(versions.damaged_lines, 3u);
}

TEST(SaveVault, AFileThatNoLongerHoldsItsBytesIsNoSave) {
    TemporaryFolder data;
    const SaveVault vault(data.path() / "saves");
    const auto version = vault.store(game("Columns"), save_pattern(64, 3), kSourceFile);
    ASSERT_TRUE(version);
    // The replacement is also 64 bytes long, so the size cannot give it away; the content has to
    // be checked against the version.
    write_file(vault.file_of(*version).string(), save_pattern(64, 9));
    EXPECT_FALSE(vault.bytes_of(*version));
    // Storing the same save again mends the file.
    ASSERT_TRUE(vault.store(game("Columns"), save_pattern(64, 3), kSourceFile));
    // The old version is readable again because both versions refer to the same file, named by
    // their common hash.
    EXPECT_EQ(vault.bytes_of(*version), save_pattern(64, 3));
}

TEST(SaveVault, FindsAVersionByItsIdOrAnUnambiguousStart) {
    TemporaryFolder data;
    const SaveVault vault(data.path() / "saves");
    const auto a = vault.store(game("Columns"), save_pattern(64, 3), kSourceFile);
    const auto b = vault.store(game("Columns"), save_pattern(64, 4), kSourceFile);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(vault.find(a->id)->sha1, a->sha1);
    EXPECT_EQ(vault.find(b->id)->sha1, b->sha1);
    // Both start with the same time to the second (or nearly): a start both share names none.
    EXPECT_FALSE(vault.find(a->id.substr(0, 4)));
    EXPECT_FALSE(vault.find("nothing"));
}

TEST(SaveVault, PruneKeepsTheNewestOfEachGameAndTheFilesTheyUse) {
    TemporaryFolder data;
    const SaveVault vault(data.path() / "saves");
    const Bytes one = save_pattern(32, 1), two = save_pattern(32, 2), three = save_pattern(32, 3);
    // The order one, two, one, three makes the oldest and the third version share a file, so
    // pruning must look at which files the kept versions use and not just delete the file of each
    // removed version.
    ASSERT_TRUE(vault.store(game("Columns"), one, kSourceCartridge));
    ASSERT_TRUE(vault.store(game("Columns"), two, kSourceCartridge));
    ASSERT_TRUE(vault.store(game("Columns"), one, kSourceCartridge));
    ASSERT_TRUE(vault.store(game("Columns"), three, kSourceCartridge));
    // The same name on another console is a game of its own, with its own folder and its own copy
    // of "two".
    ASSERT_TRUE(vault.store(game("Columns", Console::SMS), two, kSourceCartridge));

    const SavePruning pruning = vault.prune(2);
    EXPECT_TRUE(pruning.done);
    // Of the four MD versions the two newest, "three" and the second "one", stay; the first "one"
    // and "two" go. The single SMS version is within the limit.
    EXPECT_EQ(pruning.versions_removed, 2u);
    EXPECT_EQ(pruning.files_removed, 1u);  // "two" of MD; "one" is still used
    const SaveVersions left = vault.versions();
    ASSERT_EQ(left.versions.size(), 3u);
    // Index 0 is the SMS save, stored last, so the MD versions follow at 1 and 2.
    EXPECT_EQ(left.versions[1].sha1, save_sha1(three));
    EXPECT_EQ(left.versions[2].sha1, save_sha1(one));
    EXPECT_THAT(
        files_in(vault.folder() / "Columns (MD)"),
        ::testing::UnorderedElementsAre(save_sha1(one) + ".sav", save_sha1(three) + ".sav"));
    EXPECT_THAT(files_in(vault.folder() / "Columns (SMS)"), ElementsAre(save_sha1(two) + ".sav"));
}

// Read SRAM before any dump names the game by its header; a later save of the same
// cartridge, once a DAT named it, still goes to that folder, and so does one known only by
// the ROM's SHA-1. Another cartridge, or the same header on the other console, gets its own.
TEST(SaveVault, OneCartridgeKeepsTheFolderOfItsFirstSave) {
    TemporaryFolder data;
    const SaveVault vault(data.path() / "saves");
    const SaveGame header = game("PHANTASY STAR II GM 00001009-00");
    // Copies the serial and checksum, so this is the same cartridge under another name, now with a
    // ROM hash as well.
    SaveGame dat = header;
    dat.name = "Phantasy Star II (USA, Europe)";
    dat.rom_sha1 = std::string(40, 'b');
    // No serial or checksum here: the hash is the one link to the cartridge. It is first recorded
    // by the store of the DAT-named game, so that store has to come before this one.
    SaveGame rom_only;
    rom_only.name = "Phantasy Star II (USA, Europe)";
    rom_only.rom_sha1 = dat.rom_sha1;
    SaveGame other = game("Shining Force (USA)");
    // The serial stays equal, so a different checksum alone must be enough to make another
    // cartridge.
    other.checksum = "0x9cd2";

    const auto first = vault.store(header, save_pattern(64, 1), kSourceCartridge);
    const auto second = vault.store(dat, save_pattern(64, 2), kSourceBeforeWrite);
    const auto third = vault.store(rom_only, save_pattern(64, 3), import_source("mednafen"));
    const auto elsewhere = vault.store(other, save_pattern(64, 4), kSourceCartridge);
    // Serial and checksum equal those of the first game; the console alone keeps it apart.
    const auto sms = vault.store(game("Columns", Console::SMS), save_pattern(64, 5), kSourceFile);
    ASSERT_TRUE(first && second && third && elsewhere && sms);
    EXPECT_EQ(first->folder, "PHANTASY STAR II GM 00001009-00 (MD)");
    EXPECT_EQ(second->folder, first->folder);
    EXPECT_EQ(third->folder, first->folder);
    EXPECT_EQ(second->game.name, dat.name);  // the line keeps what is known now
    EXPECT_EQ(elsewhere->folder, "Shining Force (USA) (MD)");
    EXPECT_EQ(sms->folder, "Columns (SMS)");
}

// A vault that earlier runs split: the DAT-named folder's versions join the cartridge's
// first folder, their bytes intact, and the emptied folder goes; a second merge has nothing
// to do.
TEST(SaveVault, MergesTheFoldersOneCartridgeWasSplitInto) {
    TemporaryFolder data;
    const SaveVault vault(data.path() / "saves");
    SaveGame dat = game("Phantasy Star II (USA, Europe)");
    dat.checksum = "0xffff";  // made another cartridge for now, to store it apart
    const Bytes one = save_pattern(64, 1), two = save_pattern(64, 2);
    ASSERT_TRUE(vault.store(game("PHANTASY STAR II GM 00001009-00"), one, kSourceCartridge));
    ASSERT_TRUE(vault.store(dat, two, kSourceBeforeWrite));
    // "one" now lies in both MD folders, so the merge meets a file that its target already holds.
    ASSERT_TRUE(vault.store(dat, one, kSourceCartridge));
    ASSERT_TRUE(vault.store(game("Columns", Console::SMS), two, kSourceFile));
    ASSERT_TRUE(fs::is_directory(vault.folder() / "Phantasy Star II (USA, Europe) (MD)"));
    // As the index of an earlier run stood: the same header under two names.
    Bytes index = read_file(vault.index_file().string());
    std::string text(index.begin(), index.end());
    // Both strings are six characters long, and the new one does not contain the old, so each pass
    // removes one match and the loop ends. Afterwards the DAT-named lines carry the same serial
    // and checksum as the first game while still pointing to their own folder.
    for (std::size_t at; (at = text.find("0xffff")) != std::string::npos;)
        text.replace(at, 6, "0x1a2b");
    write_file(vault.index_file().string(), Bytes(text.begin(), text.end()));

    const SaveMerging merging = vault.merge_split_games();
    EXPECT_TRUE(merging.done);
    // The two versions stored under the DAT name move; the first MD version and the SMS one stay
    // where they are.
    EXPECT_EQ(merging.versions_moved, 2u);
    EXPECT_EQ(merging.folders_merged, 1u);
    const SaveVersions merged = vault.versions();
    ASSERT_EQ(merged.versions.size(), 4u);
    for (const SaveVersion& version : merged.versions) {
        SCOPED_TRACE(version.id);
        EXPECT_EQ(version.folder, version.game.console == Console::SMS
                                      ? "Columns (SMS)"
                                      : "PHANTASY STAR II GM 00001009-00 (MD)");
        // Each version must still give its bytes from the folder it now names, which fails if a
        // line is moved without its file.
        EXPECT_TRUE(vault.bytes_of(version));
    }
    // Index 1 is the last DAT-named save, after the SMS one. Only its folder changed; the name it
    // was stored under stays.
    EXPECT_EQ(merged.versions[1].game.name, "Phantasy Star II (USA, Europe)");
    EXPECT_THAT(files_in(vault.folder() / "PHANTASY STAR II GM 00001009-00 (MD)"),
                ::testing::UnorderedElementsAre(save_sha1(one) + ".sav", save_sha1(two) + ".sav"));
    EXPECT_FALSE(fs::exists(vault.folder() / "Phantasy Star II (USA, Europe) (MD)"));

    const SaveMerging again = vault.merge_split_games();
    EXPECT_TRUE(again.done);
    EXPECT_EQ(again.versions_moved, 0u);
}

TEST(SaveGame, NamesTheGameByTheDatOfTheLatestDumpElseByItsHeader) {
    const Bytes rom = md_rom_with_save_field(0x8000, {});
    Bytes named = rom;
    const std::string title = "COLUMNS";
    std::copy(title.begin(), title.end(), named.begin() + 0x150);
    const std::string serial = "GM 00001009-00";
    std::copy(serial.begin(), serial.end(), named.begin() + 0x180);

    DumpRecord older, newer, other;
    // All three records start out alike, so each field set below is what decides which record is
    // picked.
    for (DumpRecord* r : {&older, &newer, &other}) {
        r->outcome = RecordedOutcome::Saved;
        r->title = "COLUMNS";
        r->serial = serial;
        r->hashes = ImageHashes{1, "md5", "sha1", "sha256"};
    }
    newer.dat =
        DatVerified{"Columns (World)", "Columns (World).md", "No-Intro", "1", DatHash::Sha1};
    // A hash unlike the one in the older record shows which of the two matching dumps supplied the
    // result.
    newer.hashes->sha1 = "newer";
    newer.path = "/roms/columns.md";
    other.serial = "GM 00009999-00";
    DumpHistory history;
    // The record with the foreign serial comes first, so taking the newest dump without comparing
    // it with the header would give the wrong game. Skipping it leads to the newer matching
    // record, ahead of the older one.
    history.dumps = {other, newer, older};  // newest first

    const SaveGame found = save_game_of(Console::MD, named.data(), named.size(), history);
    EXPECT_EQ(found.name, "Columns (World)");
    EXPECT_EQ(found.rom_sha1, "newer");
    EXPECT_EQ(found.rom_path, "/roms/columns.md");
    // The serial comes out as the header has it, while the name, hash and path are those of the
    // dump.
    EXPECT_EQ(found.serial, serial);
    EXPECT_EQ(found.checksum.substr(0, 2), "0x");

    const SaveGame unknown = save_game_of(Console::MD, named.data(), named.size(), DumpHistory{});
    // Without a dump the name is the header's title, a space and its serial, and no ROM hash is
    // claimed.
    EXPECT_EQ(unknown.name, "COLUMNS GM 00001009-00");
    EXPECT_TRUE(unknown.rom_sha1.empty());
}

}  // namespace
}  // namespace kestrel::test
