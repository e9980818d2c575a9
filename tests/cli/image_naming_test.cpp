// Naming an image in a folder: the title made safe for every file system, where it comes
// from, and a move that never replaces a file already there.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "catalog/md_catalog.h"
#include "cli/image_folder.h"
#include "device/move_file.h"
#include "operations/identify/serial_game_check.h"
#include "operations/safe_file_name.h"

namespace kestrel::cli {
namespace {

TEST(SafeFileName, TheWindowsRules) {
    const struct {
        const char* title;
        const char* name;
    } cases[] = {
        {"Sonic the Hedgehog", "Sonic the Hedgehog"},
        {"A/B\\C:D*E?F\"G<H>I|J", "A B C D E F G H I J"},
        {"  Lots   of\tblanks  ", "Lots of blanks"},
        {"...Dotted...", "Dotted"},
        {" . . ", ""},
        {"Ctrl\x01\x1f\x7f"
         "chars",
         "Ctrl chars"},
        {"C1 \xc2\x85 control", "C1 control"},
        {"Caf\xc3\xa9 \xe3\x82\xbd\xe3\x83\x8b\xe3\x83\x83\xe3\x82\xaf",
         "Caf\xc3\xa9 \xe3\x82\xbd\xe3\x83\x8b\xe3\x83\x83\xe3\x82\xaf"},
        {"CON", "CON_"},
        {"con.md", "con_.md"},
        {"COM1", "COM1_"},
        {"LPT9 ", "LPT9_"},
        {"COM0", "COM0"},
        {"CONSOLE", "CONSOLE"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(safe_file_name(c.title), c.name) << c.title;
}

TEST(SafeFileName, CutAtAWholeCharacterWithin120Bytes) {
    std::string title(119, 'a');
    title += "\xc3\xa9tail";  // a two-byte character across the limit
    EXPECT_EQ(safe_file_name(title), std::string(119, 'a'));
    EXPECT_EQ(safe_file_name(std::string(200, 'b')), std::string(120, 'b'));
    EXPECT_EQ(safe_file_name(std::string(119, 'c') + " d"), std::string(119, 'c'));
}

TEST(ImageTitle, TheDatRomNameThenTheCatalogueThenTheHeader) {
    const DatVerified dat{"Game", "Game (World).md", "DAT", "1"};
    Identification catalogued;
    catalogued.catalog_index = 0;
    Identification headed;
    headed.md_header = MdHeaderFound{};
    headed.md_header->header.overseas_title = "OVERSEAS TITLE  ";
    headed.md_header->header.domestic_title = "DOMESTIC";
    Identification domestic_only = headed;
    domestic_only.md_header->header.overseas_title = "    ";

    EXPECT_EQ(image_title(Console::MD, dat, catalogued), "Game (World)");
    EXPECT_EQ(image_title(Console::MD, DatVerified{"G", "No extension here", "D", "1"}, {}),
              "No extension here");
    EXPECT_EQ(image_title(Console::MD, DatVerified{"G", "...", "D", "1"}, headed),
              "OVERSEAS TITLE  ");
    EXPECT_EQ(image_title(Console::MD, std::nullopt, catalogued), md_catalog[0].title);
    EXPECT_EQ(image_title(Console::MD, std::nullopt, headed), "OVERSEAS TITLE  ");
    EXPECT_EQ(image_title(Console::MD, std::nullopt, domestic_only), "DOMESTIC");
    EXPECT_EQ(image_title(Console::SMS, std::nullopt, Identification{}), "");
    EXPECT_EQ(image_title(Console::MD, std::nullopt, std::nullopt), "");
}

// A serial's game names only an image one of its DAT entries verified: a demo cartridge
// with a real game's serial is named after its header.
TEST(ImageTitle, TheSerialsGameNamesOnlyAVerifiedImage) {
    Identification demo;
    demo.md_header = MdHeaderFound{};
    demo.md_header->header.overseas_title = "KESTREL DEMO";
    DatSerialLooked looked;
    looked.result = DatSerialResult::Found;
    looked.serial = "T-48073-00";
    looked.entries = 1;
    looked.candidates.push_back({"007 Shitou - The Duel (Japan) (En)",
                                 "Sega - Mega Drive",
                                 "2026.10.07",
                                 524288,
                                 {"Japan"},
                                 true});
    demo.dat_serial = looked;
    const DatVerified shitou{"007 Shitou - The Duel (Japan) (En)",
                             "007 Shitou - The Duel (Japan) (En).md", "Sega - Mega Drive", "1"};
    const DatVerified other{"Other (USA)", "Other (USA).md", "Sega - Mega Drive", "1"};

    EXPECT_EQ(image_title(Console::MD, std::nullopt, demo), "KESTREL DEMO");
    EXPECT_EQ(serial_game_not_dumped(demo.dat_serial, std::nullopt),
              "007 Shitou - The Duel (Japan) (En)");
    EXPECT_EQ(serial_game_not_dumped(demo.dat_serial, other), "007 Shitou - The Duel (Japan) (En)");
    EXPECT_EQ(image_title(Console::MD, shitou, demo), "007 Shitou - The Duel (Japan) (En)");
    EXPECT_EQ(serial_game_not_dumped(demo.dat_serial, shitou), std::nullopt);
    // Two candidates: Info named no game.
    demo.dat_serial->candidates.push_back(demo.dat_serial->candidates.front());
    demo.dat_serial->candidates.back().game = "007 Shitou - The Duel (USA)";
    EXPECT_EQ(serial_game_not_dumped(demo.dat_serial, std::nullopt), std::nullopt);
    EXPECT_EQ(serial_game_not_dumped(std::nullopt, std::nullopt), std::nullopt);
}

class ImageFolderTest : public ::testing::Test {
  protected:
    void SetUp() override { std::filesystem::create_directories(folder_); }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::string write(const std::string& name, const std::string& content) {
        std::ofstream(folder_ / name, std::ios::binary) << content;
        return (folder_ / name).string();
    }
    std::string read(const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    const std::filesystem::path folder_ = std::filesystem::temp_directory_path() /
                                          ("kestrel-cli-naming-" + std::to_string(::getpid()));
};

TEST_F(ImageFolderTest, AFolderIsAnExistingOneOrAPathEndingInASeparator) {
    const std::string file = write("file.md", "x");
    EXPECT_TRUE(names_folder(folder_.string()));
    EXPECT_TRUE(names_folder((folder_ / "not-yet").string() + "/"));
    EXPECT_FALSE(names_folder((folder_ / "not-yet").string()));
    EXPECT_FALSE(names_folder(file));
}

TEST_F(ImageFolderTest, TheImagePathHasTheConsolesExtensionAndANameWhenTheTitleHasNone) {
    EXPECT_EQ(image_path_in(folder_.string(), Console::MD, "A: B"), (folder_ / "A B.md").string());
    EXPECT_EQ(image_path_in(folder_.string(), Console::SMS, "..."),
              (folder_ / "cartridge.sms").string());
    EXPECT_EQ(std::filesystem::path(temporary_image_path(folder_.string())).parent_path(), folder_);
}

// An archive is named as the image would be, with ".zip", and holds the image under that
// name with the console's extension; a path names an archive by ".zip" in any case.
TEST_F(ImageFolderTest, AnArchiveIsNamedAsItsImageWouldBe) {
    EXPECT_EQ(image_path_in(folder_.string(), Console::SMS, "A: B", 2, ImageForm::TorrentZip),
              (folder_ / "A B (2).zip").string());
    EXPECT_EQ(image_entry_name(Console::MD, "A: B"), "A B.md");
    EXPECT_EQ(image_entry_name(Console::SMS, "..."), "cartridge.sms");
    for (const auto& [path, zip] :
         std::vector<std::pair<std::string, bool>>{{"games/Out.zip", true},
                                                   {"OUT.ZIP", true},
                                                   {".zip", true},
                                                   {"out.md", false},
                                                   {"zip", false},
                                                   {"out.zip.md", false},
                                                   {"out.7z", false}})
        EXPECT_EQ(names_zip_archive(path), zip) << path;
}

TEST_F(ImageFolderTest, AMoveLeavesAFileAlreadyThereUnlessItReplaces) {
    const std::string written = write("part", "new");
    const std::string taken = write("taken.md", "old");
    EXPECT_EQ(move_without_replacing(written, taken), MoveResult::NameTaken);
    EXPECT_EQ(read(taken), "old");
    EXPECT_EQ(read(written), "new");

    const std::string free_name = (folder_ / "free.md").string();
    EXPECT_EQ(move_without_replacing(written, free_name), MoveResult::Moved);
    EXPECT_EQ(read(free_name), "new");
    EXPECT_FALSE(std::filesystem::exists(written));

    EXPECT_TRUE(move_replacing(free_name, taken));
    EXPECT_EQ(read(taken), "new");
    EXPECT_EQ(move_without_replacing(written, free_name), MoveResult::Failed);
}

}  // namespace
}  // namespace kestrel::cli
