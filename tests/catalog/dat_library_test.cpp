// Loading DATs from a folder of real files plus named files, the errors it lists, and
// looking dumps up in what it loaded.

#include "catalog/dat_library.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "dat_test_support.h"

namespace kestrel {
namespace {

using dat_testing::TempFolder;
using ::testing::HasSubstr;

std::string text_dat(const std::string& header, const std::string& games) {
    return "clrmamepro ( name \"" + header + "\" version 7 )\n" + games;
}

std::string xml_dat(const std::string& header, const std::string& games) {
    return "<datafile><header><name>" + header + "</name><version>v2</version></header>" + games +
           "</datafile>";
}

// An image's hashes where only the CRC-32 counts: the DATs here hold no other hash.
ImageHashes crc_only(std::uint32_t crc) {
    return {crc, std::string(32, '0'), std::string(40, '0'), std::string(64, '0')};
}

std::vector<std::string> file_names(const std::vector<DatFile>& dats) {
    std::vector<std::string> names;
    for (const DatFile& dat : dats) {
        names.push_back(std::filesystem::u8path(dat.path).filename().u8string());
    }
    return names;
}

TEST(DatLibraryFolder, LoadsOnlyDatAndXmlFilesInNameOrderThenTheNamedOnes) {
    TempFolder folder;
    const std::string one = "game ( rom ( size 1 crc 00000001 ) )";
    folder.write("dat/b.xml", xml_dat("B", ""));
    folder.write("dat/a.dat", one);
    folder.write("dat/C.DAT", one);
    folder.write("dat/notes.txt", one);
    folder.write("dat/a.dat.bak", one);
    folder.write("dat/sub/d.dat", one);
    std::filesystem::create_directories(folder.path() / "dat" / "folder.dat");
    const auto extra = folder.write("elsewhere/e.txt", one);

    DatLibrary library;
    library.load(folder.path() / "dat", {extra});
    EXPECT_THAT(file_names(library.dats()),
                ::testing::ElementsAre("C.DAT", "a.dat", "b.xml", "e.txt"));
    EXPECT_TRUE(library.errors().empty());
    EXPECT_EQ(library.dats()[2].name, "B");
    EXPECT_EQ(library.dats()[2].version, "v2");
}

TEST(DatLibraryFolder, AMissingFolderIsNoError) {
    TempFolder folder;
    DatLibrary library;
    library.load(folder.path() / "none");
    EXPECT_TRUE(library.dats().empty());
    EXPECT_TRUE(library.errors().empty());
}

TEST(DatLibraryFolder, BadFilesAreListedAndTheRestLoads) {
    TempFolder folder;
    folder.write("good.dat", text_dat("Mega Drive", "game ( rom ( size 4 crc 0000000a ) )"));
    const auto bad = folder.write(
        "bad.xml",
        "<datafile>\n<game name=\"g\">\n<rom size=\"1\" crc=\"00000000\"</game></datafile>");
    folder.write("empty.dat", "");
    const auto missing = folder.path() / "missing.dat";

    DatLibrary library;
    library.load(folder.path(), {missing});
    EXPECT_THAT(file_names(library.dats()), ::testing::ElementsAre("good.dat"));
    ASSERT_EQ(library.errors().size(), 3u);
    EXPECT_EQ(library.errors()[0].path, bad.u8string());
    EXPECT_EQ(library.errors()[0].line, 3u);
    EXPECT_THAT(library.errors()[0].what, HasSubstr("bad XML"));
    EXPECT_EQ(library.errors()[1].what, "the file is empty");
    EXPECT_EQ(library.errors()[2].path, missing.u8string());
    EXPECT_EQ(library.errors()[2].line, 0u);
    EXPECT_THAT(library.errors()[2].what, HasSubstr("cannot read the file"));
}

TEST(DatLibraryFolder, LoadingAgainReplacesEverything) {
    TempFolder first, second;
    first.write("a.dat", "game ( rom ( size 1 crc 00000001 ) )");
    first.write("bad.dat", ")");
    second.write("b.dat", "game ( rom ( size 2 crc 00000002 ) )");
    DatLibrary library;
    library.load(first.path());
    library.load(second.path());
    EXPECT_THAT(file_names(library.dats()), ::testing::ElementsAre("b.dat"));
    EXPECT_TRUE(library.errors().empty());
    EXPECT_FALSE(library.lookup(Console::MD, 1, crc_only(0x00000001)).match);
    EXPECT_TRUE(library.lookup(Console::MD, 2, crc_only(0x00000002)).match);
}

// An MD DAT, an SMS DAT, one that names no console and a Game Gear one, in a folder.
class DatLibraryLookup : public ::testing::Test {
  protected:
    void SetUp() override {
        folder_.write(
            "1 md.dat",
            text_dat(
                "Sega - Mega Drive - Genesis",
                "game ( name \"Alpha\" rom ( name a.md size 524288 crc 1a2b3c4d ) )\n"
                "game ( name \"Bad\" rom ( name b.md size 1024 crc 0bad0bad status baddump ) )\n"
                "game ( name \"Worse\" rom ( name w.md size 1024 crc 0badf00d status baddump ) )\n"
                "game ( name \"No\" rom ( name n.md size 1024 crc 0000d00d status nodump ) )\n"
                "game ( name \"Twin\" rom ( name t1.md size 1024 crc 77777777 ) rom ( name t2.md "
                "size 2048 crc 77777777 ) )\n"));
        folder_.write(
            "2 sms.xml",
            xml_dat(
                "Sega - Master System - Mark III",
                "<game name=\"Gamma\"><rom name=\"g.sms\" size=\"131072\" crc=\"c0ffee00\"/></game>"
                "<game name=\"Alpha SMS\"><rom name=\"a.sms\" size=\"524288\" "
                "crc=\"1a2b3c4d\"/></game>"));
        folder_.write(
            "3 mine.dat",
            text_dat(
                "My dumps",
                "game ( name \"Mine\" rom ( name m.bin size 8192 crc 12345678 ) )\n"
                "game ( name \"Bad elsewhere\" rom ( name b.bin size 1024 crc 0bad0bad ) )\n"));
        folder_.write("4 gg.dat",
                      text_dat("Sega - Game Gear",
                               "game ( name \"Gg\" rom ( name g.gg size 32768 crc 99999999 ) )\n"));
        library_.load(folder_.path());
        ASSERT_TRUE(library_.errors().empty());
        ASSERT_EQ(library_.dats().size(), 4u);
    }

    // The game found, or "" when there is no match.
    std::string game_of(Console console, std::uint64_t size, std::uint32_t crc) const {
        const std::optional<DatMatch> match = library_.lookup(console, size, crc_only(crc)).match;
        return match ? match->entry->game : "";
    }

    TempFolder folder_;
    DatLibrary library_;
};

TEST_F(DatLibraryLookup, HitGivesTheEntryAndItsDat) {
    const std::optional<DatMatch> match =
        library_.lookup(Console::MD, 524288, crc_only(0x1a2b3c4d)).match;
    ASSERT_TRUE(match);
    EXPECT_EQ(match->entry->game, "Alpha");
    EXPECT_EQ(match->entry->rom, "a.md");
    EXPECT_EQ(match->dat->name, "Sega - Mega Drive - Genesis");
    EXPECT_EQ(match->dat->version, "7");
    EXPECT_EQ(match->dat, &library_.dats()[0]);
}

TEST_F(DatLibraryLookup, HitsAndMisses) {
    struct Case {
        const char* name;
        Console console;
        std::uint64_t size;
        std::uint32_t crc;
        const char* game;
    } cases[] = {
        {"same CRC, each console its own DAT", Console::SMS, 524288, 0x1a2b3c4d, "Alpha SMS"},
        {"size differs", Console::MD, 524289, 0x1a2b3c4d, ""},
        {"crc differs", Console::MD, 524288, 0x1a2b3c4e, ""},
        {"console differs", Console::MD, 131072, 0xc0ffee00, ""},
        {"SMS DAT for SMS", Console::SMS, 131072, 0xc0ffee00, "Gamma"},
        {"baddump never verifies", Console::MD, 1024, 0x0badf00d, ""},
        {"nodump never verifies", Console::MD, 1024, 0x0000d00d, ""},
        {"a DAT naming no console serves MD", Console::MD, 8192, 0x12345678, "Mine"},
        {"and SMS", Console::SMS, 8192, 0x12345678, "Mine"},
        {"Game Gear serves neither", Console::SMS, 32768, 0x99999999, ""},
        {"same CRC, told apart by size", Console::MD, 2048, 0x77777777, "Twin"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(game_of(c.console, c.size, c.crc), c.game);
    }
}

TEST_F(DatLibraryLookup, BadDumpInOneDatIsFoundInAnother) {
    const std::optional<DatMatch> match =
        library_.lookup(Console::MD, 1024, crc_only(0x0bad0bad)).match;
    ASSERT_TRUE(match);
    EXPECT_EQ(match->entry->game, "Bad elsewhere");
    EXPECT_EQ(match->dat->name, "My dumps");
}

TEST_F(DatLibraryLookup, TheFirstDatLoadedAnswers) {
    TempFolder other;
    other.write(
        "0 first.dat",
        text_dat("Mega Drive first", "game ( name \"First\" rom ( size 524288 crc 1a2b3c4d ) )"));
    DatLibrary library;
    library.load(folder_.path(), {other.path() / "0 first.dat"});
    EXPECT_EQ(library.lookup(Console::MD, 524288, crc_only(0x1a2b3c4d)).match->entry->game,
              "Alpha");
    library.load(other.path(), {folder_.path() / "1 md.dat"});
    EXPECT_EQ(library.lookup(Console::MD, 524288, crc_only(0x1a2b3c4d)).match->entry->game,
              "First");
}

}  // namespace
}  // namespace kestrel

namespace kestrel {
namespace {

// What is no DAT file is refused with the reason before anything is read from it: a read
// of a FIFO would wait for ever, one of /dev/zero would never end.
TEST(DatLibraryRefusal, FoldersFifosDevicesAndHugeFilesAreRefusedUnread) {
    TempFolder folder;
    const auto sub = folder.path() / "folder.dat";
    std::filesystem::create_directories(sub);
    const auto huge = folder.write("huge.dat", "");
    std::filesystem::resize_file(huge, kMaxDatFileBytes + 1);  // sparse: nothing written
    std::vector<std::filesystem::path> named = {sub, huge};
#ifndef _WIN32
    const auto fifo = folder.path() / "fifo.dat";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    named.push_back(fifo);
    named.push_back("/dev/zero");
#endif
    DatLibrary library;
    library.load({}, named);
    EXPECT_TRUE(library.dats().empty());
    std::vector<std::string> reasons;
    for (const DatError& error : library.errors()) {
        EXPECT_EQ(error.line, 0u);
        reasons.push_back(error.what);
    }
    std::vector<::testing::Matcher<std::string>> expected = {HasSubstr("a folder, not a DAT file"),
                                                             HasSubstr("more than the 64 MiB")};
#ifndef _WIN32
    expected.push_back(HasSubstr("a FIFO, not a DAT file"));
    expected.push_back(HasSubstr("a device, not a DAT file"));
#endif
    EXPECT_THAT(reasons, ::testing::ElementsAreArray(expected));
}

// The folder's scan passes over what is no file, however it is named; a huge file is
// listed as refused.
TEST(DatLibraryRefusal, TheFolderScanSkipsWhatIsNoFile) {
    TempFolder folder;
    folder.write("a.dat", "game ( rom ( size 1 crc 1 ) )");
    std::filesystem::create_directories(folder.path() / "b.dat");
#ifndef _WIN32
    ASSERT_EQ(mkfifo((folder.path() / "c.dat").c_str(), 0600), 0);
#endif
    const auto huge = folder.write("d.dat", "");
    std::filesystem::resize_file(huge, kMaxDatFileBytes + 1);
    DatLibrary library;
    library.load(folder.path());
    EXPECT_THAT(file_names(library.dats()), ::testing::ElementsAre("a.dat"));
    ASSERT_EQ(library.errors().size(), 1u);
    EXPECT_EQ(library.errors()[0].path, huge.u8string());
}

TEST(DatLibraryRefusal, AFileNamedTwiceLoadsOnce) {
    TempFolder folder;
    const auto dat = folder.write("dat/a.dat", "game ( rom ( size 1 crc 1 ) )");
    const auto other_name = folder.path() / "dat" / ".." / "dat" / "a.dat";
    DatLibrary library;
    library.load(folder.path() / "dat", {dat, other_name, dat});
    EXPECT_THAT(file_names(library.dats()), ::testing::ElementsAre("a.dat"));
    library.load({}, {dat, dat});
    EXPECT_EQ(library.dats().size(), 1u);
}

// "flags baddump" marks a bad dump as "status baddump" does: it verifies nothing.
TEST(DatLibraryRefusal, FlagsBaddumpNeverVerifies) {
    TempFolder folder;
    folder.write("md.dat", text_dat("Sega - Mega Drive - Genesis",
                                    "game ( name b rom ( size 4 crc 1 flags baddump ) )\n"
                                    "game ( name n rom ( size 4 crc 2 flags nodump ) )\n"));
    DatLibrary library;
    library.load(folder.path());
    ASSERT_EQ(library.dats().size(), 1u);
    EXPECT_EQ(library.dats()[0].entries.size(), 2u);
    EXPECT_FALSE(library.lookup(Console::MD, 4, crc_only(1)).match);
    EXPECT_FALSE(library.lookup(Console::MD, 4, crc_only(2)).match);
}

}  // namespace
}  // namespace kestrel
