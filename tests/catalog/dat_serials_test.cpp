// Reading serials from both DAT formats, comparing them as the header and the DATs write
// them, and looking a serial up in loaded DATs: one game, one serial for several regions,
// placeholders and serials too many entries share.

#include "catalog/dat_serials.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "catalog/dat_library.h"
#include "catalog/dat_name_tags.h"
#include "dat_test_support.h"
#include "tests/support/no_intro_md_serials.h"
#include "tests/support/no_intro_md_shared_serials.h"

namespace kestrel {
namespace {

using dat_testing::parsed;
using dat_testing::TempFolder;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

std::vector<std::string> games_of(const DatSerialLookup& lookup) {
    std::vector<std::string> games;
    for (const DatSerialCandidate& candidate : lookup.candidates)
        games.push_back(candidate.entry->game);
    return games;
}

TEST(DatSerials, BothFormatsReadTheSerial) {
    for (const char* text : {test::kNoIntroMdSerials, test::kNoIntroMdSerialsXml}) {
        const DatFile dat = parsed(text);
        ASSERT_FALSE(dat.entries.empty());
        EXPECT_EQ(dat.entries.front().game, "007 Shitou - The Duel (Japan) (En)");
        EXPECT_EQ(dat.entries.front().serial, "T-48073-00");
        EXPECT_EQ(dat.entries.back().serial, "MK-1535-00");
    }
}

TEST(DatSerials, TheGamesSerialServesRomsWithoutOne) {
    const DatFile text =
        parsed("game ( name \"A (Japan)\" serial \"T-1-00\" rom ( name a size 1 crc 00000001 ) )");
    const DatFile xml = parsed(
        "<datafile><game name=\"A (Japan)\"><serial>T-1-00</serial>"
        "<rom name=\"a\" size=\"1\" crc=\"00000001\"/></game></datafile>");
    EXPECT_EQ(text.entries.at(0).serial, "T-1-00");
    EXPECT_EQ(xml.entries.at(0).serial, "T-1-00");
    EXPECT_EQ(parsed("game ( rom ( size 1 crc 00000001 ) )").entries.at(0).serial, "");
}

TEST(DatSerials, KeysNumbersAndPlaceholders) {
    EXPECT_EQ(serial_key("T-48073 -00"), "T-48073-00");
    EXPECT_EQ(serial_key(" mk-1535 -00 "), "MK-1535-00");
    EXPECT_EQ(serial_number("MK-5106-50"), "5106");
    EXPECT_EQ(serial_number("00054503-00"), "54503");
    EXPECT_EQ(serial_number("00000000-00"), "");
    const struct {
        const char* key;
        bool placeholder;
    } cases[] = {
        {"00000000-00", true},  {"MK-0000-00", true},  {"XXXXXXXX-XX", true},
        {"T-XXXXXX-XX", true},  {"T-00000-00", true},  {"T-48073-00", false},
        {"00054503-00", false}, {"MK-1535-00", false}, {"G-4086-1.00", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(placeholder_serial(c.key), c.placeholder) << c.key;
}

TEST(DatSerials, RegionsOfNoIntroNames) {
    const DatNameRegions both = dat_name_regions("After Burner II (USA, Europe)");
    EXPECT_THAT(both.names, ElementsAre("USA", "Europe"));
    EXPECT_TRUE(both.americas && both.europe && !both.japan);
    const DatNameRegions japan = dat_name_regions("007 Shitou - The Duel (Japan) (En)");
    EXPECT_THAT(japan.names, ElementsAre("Japan"));
    EXPECT_TRUE(japan.japan && !japan.americas && !japan.europe);
    const DatNameRegions world = dat_name_regions("3 Block Match (World)");
    EXPECT_TRUE(world.japan && world.americas && world.europe);
    // The first group is not a region: the name tells none.
    EXPECT_THAT(dat_name_regions("Game (Proto) (USA)").names, IsEmpty());
    EXPECT_THAT(dat_name_regions("Game").names, IsEmpty());
}

class DatSerialLookupTest : public ::testing::Test {
  protected:
    void load(const std::string& name, const std::string& text) {
        files_.push_back(folder_.write(name, text));
        library_.load({}, files_);
        ASSERT_THAT(library_.errors(), IsEmpty());
    }

    TempFolder folder_;
    std::vector<std::filesystem::path> files_;
    DatLibrary library_;
};

TEST_F(DatSerialLookupTest, OneGameOneSerial) {
    load("Sega - Mega Drive - Genesis.dat", test::kNoIntroMdSerials);
    const auto lookup = look_up_md_serial(library_, "T-48073 -00");
    ASSERT_TRUE(lookup);
    EXPECT_EQ(lookup->result, DatSerialLookup::Result::Found);
    EXPECT_EQ(lookup->serial, "T-48073-00");
    EXPECT_THAT(games_of(*lookup), ElementsAre("007 Shitou - The Duel (Japan) (En)"));
    EXPECT_EQ(lookup->candidates.at(0).entry->size, 524288u);
    EXPECT_EQ(lookup->candidates.at(0).dat->version, "2026.10.07");
}

TEST_F(DatSerialLookupTest, OneSerialForTwoRegions) {
    load("Sega - Mega Drive - Genesis.xml", test::kNoIntroMdSerialsXml);
    const auto lookup = look_up_md_serial(library_, "MK-1535 -00");
    ASSERT_TRUE(lookup);
    EXPECT_EQ(lookup->result, DatSerialLookup::Result::Found);
    EXPECT_THAT(games_of(*lookup), ElementsAre("Adventures of Batman & Robin, The (Europe)",
                                               "Adventures of Batman & Robin, The (USA)"));
}

TEST_F(DatSerialLookupTest, PlaceholdersAndUnknownSerials) {
    load("Sega - Mega Drive - Genesis.dat", test::kNoIntroMdSerials);
    const auto zeros = look_up_md_serial(library_, "00000000-00");
    ASSERT_TRUE(zeros);
    EXPECT_EQ(zeros->result, DatSerialLookup::Result::Shared);
    EXPECT_EQ(zeros->entries, 2u);
    EXPECT_THAT(zeros->candidates, IsEmpty());
    const auto prototype = look_up_md_serial(library_, "T-XXXXXX-XX");
    ASSERT_TRUE(prototype);
    EXPECT_EQ(prototype->result, DatSerialLookup::Result::Shared);
    const auto unknown = look_up_md_serial(library_, "T-99999 -00");
    ASSERT_TRUE(unknown);
    EXPECT_EQ(unknown->result, DatSerialLookup::Result::NotListed);
    EXPECT_FALSE(look_up_md_serial(library_, "   "));
}

TEST_F(DatSerialLookupTest, AFieldOfSeveralSerialsIsFoundUnderEach) {
    // The second game's field names its serial twice, in two spellings: it counts once.
    load("Sega - Mega Drive.dat",
         "game ( name \"Game (USA, Europe)\" serial \"MK-1079-00, MK-1079-50\" rom ( name g "
         "size 1 crc 00000001 ) )\n"
         "game ( name \"Other (Japan)\" serial \"G-4045, g-4045\" rom ( name o "
         "size 1 crc 00000002 ) )");
    for (const char* serial : {"MK-1079 -00", "MK-1079 -50"}) {
        const auto lookup = look_up_md_serial(library_, serial);
        ASSERT_TRUE(lookup);
        EXPECT_THAT(games_of(*lookup), ElementsAre("Game (USA, Europe)")) << serial;
    }
    const auto twice = look_up_md_serial(library_, "G-4045");
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->entries, 1u);
    EXPECT_THAT(games_of(*twice), ElementsAre("Other (Japan)"));
}

TEST(DatSerials, PreReleaseAndReReleaseTags) {
    const struct {
        const char* name;
        bool tagged;
    } cases[] = {
        {"Taz-Mania (World)", false},
        {"Zero Tolerance (USA, Europe) (Rev A)", false},
        {"Zhen Shihun - Samurai Spirits II (Taiwan) (Alt)", false},
        {"Aero the Acro-Bat (Europe) (Sample)", true},
        {"ATP Tour Championship Tennis (USA) (Beta) (1994-05-09)", true},
        {"Abyssal Infants (World) (Proto 1) (4MB Jam)", true},
        {"Tanglewood (World) (Demo 10)", true},
        {"Xybots II (Japan) (Auto Demo)", true},
        {"14-in-1 (Taiwan) (En) (Pirate)", true},
        {"Action 52 (USA) (Unl).md", true},
        {"Sword of Vermilion (USA, Europe) (Sega Channel)", true},
        {"Zero Tolerance (World) (Evercade, GOG)", true},
        {"16t (Japan) (Game no Kanzume Vol. 2)", true},
        {"Betamax Adventure (USA)", false},
        {"Game (USA) (Betamax)", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pre_release_or_re_release(c.name), c.tagged) << c.name;
    EXPECT_EQ(dat_name_title("Taz-Mania (World)"), "Taz-Mania");
    EXPECT_EQ(dat_name_title("Untitled"), "Untitled");
}

TEST_F(DatSerialLookupTest, RetailEntriesFirstTheOthersCounted) {
    load("Sega - Mega Drive - Genesis.dat", test::kNoIntroMdSharedSerials);
    const struct {
        const char* serial;
        DatSerialLookup::Result result;
        std::vector<std::string> games;
        std::size_t others;
    } cases[] = {
        {"MK-1032 -00", DatSerialLookup::Result::Found, {"Taz-Mania (World)"}, 0},
        {"00005502-00", DatSerialLookup::Result::Found, {"Sword of Vermilion (USA, Europe)"}, 1},
        {"T-15056 -50", DatSerialLookup::Result::Found, {"Aero the Acro-Bat (Europe)"}, 1},
        {"T-76123 -00", DatSerialLookup::Result::Found, {"Taikou Risshiden (Japan)"}, 2},
        // Only demos have it: they are the candidates.
        {"EVIL0106-00",
         DatSerialLookup::Result::Found,
         {"Tanglewood (World) (Demo 10)", "Tanglewood (World) (Demo 6)"},
         0},
        // One game under its European and American titles.
        {"T-95086 -00",
         DatSerialLookup::Result::Found,
         {"Zombies (Europe)", "Zombies Ate My Neighbors (USA)"},
         1},
    };
    for (const auto& c : cases) {
        const auto lookup = look_up_md_serial(library_, c.serial);
        ASSERT_TRUE(lookup) << c.serial;
        EXPECT_EQ(lookup->result, c.result) << c.serial;
        EXPECT_EQ(games_of(*lookup), c.games) << c.serial;
        EXPECT_EQ(lookup->others, c.others) << c.serial;
        EXPECT_EQ(lookup->entries, c.games.size() + c.others) << c.serial;
    }
}

TEST_F(DatSerialLookupTest, ARetailGameAmongManyBetasIsNamed) {
    // Made up for this test: betas and prototypes of other games that kept Taz-Mania's
    // serial, thirteen of them, beside the real retail entry.
    std::string betas;
    for (int n = 0; n < 13; ++n) {
        betas += "game ( name \"Prototype " + std::to_string(n) + " (USA) (" +
                 (n % 2 ? "Beta" : "Proto") +
                 ")\" serial \"MK-1032-00\" rom ( name p size 1048576 crc 0000000" +
                 std::to_string(n % 10) + " ) )\n";
    }
    load("Sega - Mega Drive - Genesis.dat", test::kNoIntroMdSharedSerials);
    load("Sega - Mega Drive - Betas.dat", betas);
    const auto lookup = look_up_md_serial(library_, "MK-1032 -00");
    ASSERT_TRUE(lookup);
    EXPECT_EQ(lookup->result, DatSerialLookup::Result::Found);
    EXPECT_THAT(games_of(*lookup), ElementsAre("Taz-Mania (World)"));
    EXPECT_EQ(lookup->entries, 14u);
    EXPECT_EQ(lookup->others, 13u);
}

TEST_F(DatSerialLookupTest, ASerialOnManyTitlesNamesNoGame) {
    // Made up for this test, as "00054503-00" is on 36 titles of the real DAT.
    std::string games;
    for (const char* title : {"16t", "Bloxeed", "Columns", "Flicky"}) {
        games += std::string("game ( name \"") + title +
                 " (Japan)\" serial \"00054503-00\" rom ( name g size 262144 crc 00000001 ) )\n";
    }
    load("Sega - Mega Drive.dat", games);
    const auto four = look_up_md_serial(library_, "00054503-00");
    ASSERT_TRUE(four);
    EXPECT_EQ(four->result, DatSerialLookup::Result::Shared);
    EXPECT_EQ(four->entries, 4u);
    EXPECT_THAT(four->candidates, IsEmpty());
}

TEST_F(DatSerialLookupTest, ADatLoadedTwiceCountsOnce) {
    load("a/Sega - Mega Drive - Genesis.dat", test::kNoIntroMdSerials);
    load("b/Sega - Mega Drive - Genesis.dat", test::kNoIntroMdSerials);
    const auto lookup = look_up_md_serial(library_, "T-48073 -00");
    ASSERT_TRUE(lookup);
    EXPECT_EQ(lookup->entries, 1u);
}

TEST_F(DatSerialLookupTest, OnlyTheConsolesDatsAndOnlyDatsWithSerials) {
    // The Master System DAT of the same project carries no serials: nothing to say.
    load("Sega - Master System - Mark III.dat",
         "clrmamepro ( name \"Sega - Master System - Mark III\" )\n"
         "game ( name \"Aleste (Japan) (En)\" rom ( name \"Aleste (Japan) (En).sms\" size 131072 "
         "crc D8C4165B ) )");
    EXPECT_FALSE(look_up_sms_serial(library_, 5106));
    load("Sega - Mega Drive - Genesis.dat", test::kNoIntroMdSerials);
    EXPECT_FALSE(look_up_sms_serial(library_, 48073));
    ASSERT_TRUE(look_up_md_serial(library_, "T-48073-00"));
}

TEST_F(DatSerialLookupTest, MasterSystemCodesAreNumbers) {
    // Written for this test: no published Master System DAT we know of carries serials.
    load("Sega - Master System.dat",
         "clrmamepro ( name \"Sega - Master System - Mark III\" )\n"
         "game ( name \"Game (Europe)\" serial \"MK-5106-50\" rom ( name g size 262144 crc "
         "00000001 ) )");
    const auto lookup = look_up_sms_serial(library_, 5106);
    ASSERT_TRUE(lookup);
    EXPECT_EQ(lookup->result, DatSerialLookup::Result::Found);
    EXPECT_THAT(games_of(*lookup), ElementsAre("Game (Europe)"));
}

}  // namespace
}  // namespace kestrel
