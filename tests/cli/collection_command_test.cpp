// kestrel-cli collection on real files, with a data folder (DATs and dump history) of the
// test's own: the games had and missing as text, CSV and JSON, and the fixdat it writes.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>

#include "catalog/dat_file.h"
#include "cli/commands/commands.h"
#include "cli/exit_status.h"
#include "cli/output/collection_output.h"
#include "device/image_hashes.h"
#include "operations/dump/dump_history.h"
#include "tests/cartridge/header_fixtures.h"
#include "tests/cli/command_rig.h"

namespace kestrel::cli {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using json = nlohmann::json;

class CollectionCommandTest : public OwnDataCommandRig {
  protected:
    // A DAT of games "Alpha" (had, in the library), "Beta" (had, a dump of the history) and
    // "Gamma, the \"Third\"" (missing: a file of its ROM's name holds other bytes).
    std::string prepare() {
        const auto alpha = test::patterned_bytes(64 * 1024, 1),
                   beta = test::patterned_bytes(64 * 1024, 2),
                   gamma = test::patterned_bytes(64 * 1024, 3);
        alpha_ = write("library/alpha.md", alpha);
        beta_ = write("dumps/beta.md", beta);
        write("library/gamma.md", test::patterned_bytes(64 * 1024, 4));
        DumpRecord record;
        record.time = utc_time_now();
        record.path = beta_;
        record.size = static_cast<std::uint32_t>(beta.size());
        record.hashes = hash_image(beta.data(), beta.size());
        record.outcome = RecordedOutcome::Saved;
        EXPECT_TRUE(append_dump_record(default_history_file(), record));
        const std::string dat = (folder_ / "md.xml").string();
        std::ofstream(dat) << "<datafile><header><name>Sega - Mega Drive - Genesis</name>"
                              "<version>20240101</version></header>"
                              "<game name=\"Alpha\">" +
                                  rom_xml("alpha.md", alpha) + "</game><game name=\"Beta\">" +
                                  rom_xml("beta.md", beta) +
                                  "</game><game name=\"Gamma, the &quot;Third&quot;\">" +
                                  rom_xml("gamma.md", gamma) + "</game></datafile>";
        return dat;
    }

    std::string alpha_, beta_;
};

TEST_F(CollectionCommandTest, JsonTextAndCsvSayWhatIsHadAndWhatIsMissing) {
    const std::string dat = prepare();
    const std::string library = (folder_ / "library").string();

    ASSERT_EQ(run({"collection", "--dat", dat, "--library", library, "--json"}), kDone)
        << err_.str();
    const json report = json::parse(out_.str());
    ASSERT_EQ(report["dats"].size(), 1u);
    const json& counted = report["dats"][0];
    EXPECT_EQ(counted["name"], "Sega - Mega Drive - Genesis");
    EXPECT_EQ(counted["version"], "20240101");
    EXPECT_EQ(counted["have"], 2);
    EXPECT_EQ(counted["missing"], 1);
    EXPECT_EQ(
        counted["games"],
        json::parse("[{\"name\": \"Alpha\", \"have\": true, \"path\": " + json(alpha_).dump() +
                    ", \"entry\": null}, {\"name\": \"Beta\", \"have\": true, " +
                    "\"path\": " + json(beta_).dump() +
                    ", \"entry\": null}, {\"name\": \"Gamma, the \\\"Third\\\"\", \"have\": false, "
                    "\"path\": null, \"entry\": null}]"));

    ASSERT_EQ(run({"collection", "--dat", dat, "--library", library, "--missing"}), kDone);
    EXPECT_EQ(out_.str(),
              "Sega - Mega Drive - Genesis (20240101): have 2 of 3\n"
              "  missing  Gamma, the \"Third\"\n");

    ASSERT_EQ(run({"collection", "--dat", dat, "--library", library, "--csv"}), kDone);
    EXPECT_EQ(out_.str(),
              "dat,version,game,have,path\r\n"
              "Sega - Mega Drive - Genesis,20240101,Alpha,yes," +
                  alpha_ +
                  "\r\n"
                  "Sega - Mega Drive - Genesis,20240101,Beta,yes," +
                  beta_ +
                  "\r\n"
                  "Sega - Mega Drive - Genesis,20240101,\"Gamma, the \"\"Third\"\"\","
                  "no,\r\n");

    // Without the library, Alpha is missing too; the history's dump is still had.
    ASSERT_EQ(run({"collection", "--dat", dat, "--json", "--missing"}), kDone);
    EXPECT_EQ(json::parse(out_.str())["dats"][0]["have"], 1);
    EXPECT_EQ(json::parse(out_.str())["dats"][0]["games"].size(), 2u);
}

TEST_F(CollectionCommandTest, TheFixdatHoldsTheMissingGames) {
    const std::string dat = prepare();
    const std::string fixdat = (folder_ / "missing.dat").string();
    ASSERT_EQ(run({"collection", "--dat", dat, "--library", (folder_ / "library").string(),
                   "--fixdat", fixdat}),
              kDone)
        << err_.str();
    EXPECT_THAT(out_.str(), HasSubstr("Fixdat: " + fixdat + " (1 missing game)"));
    DatParseResult read = read_dat_file(fixdat);
    ASSERT_TRUE(std::holds_alternative<DatFile>(read));
    const DatFile& missing = std::get<DatFile>(read);
    ASSERT_EQ(missing.entries.size(), 1u);
    EXPECT_EQ(missing.entries[0].game, "Gamma, the \"Third\"");
    EXPECT_EQ(missing.entries[0].rom, "gamma.md");

    // In a folder: one fixdat a DAT, named after it.
    ASSERT_EQ(run({"collection", "--dat", dat, "--fixdat", (folder_ / "fixdats/").string()}),
              kFailed)
        << "the folder does not exist";
    fs::create_directories(folder_ / "fixdats");
    ASSERT_EQ(
        run({"collection", "--dat", dat, "--fixdat", (folder_ / "fixdats").string(), "--json"}),
        kDone)
        << err_.str();
    const fs::path named =
        folder_ / "fixdats" / "Sega - Mega Drive - Genesis (20240101) fixdat.dat";
    EXPECT_EQ(json::parse(out_.str())["fixdats"][0]["path"], named.string());
    ASSERT_TRUE(fs::exists(named));
    EXPECT_EQ(std::get<DatFile>(read_dat_file(named)).entries.size(), 2u);

    // One file for two DATs cannot be.
    const std::string other = (folder_ / "sms.xml").string();
    std::ofstream(other) << "<datafile><header><name>Sega - Master System - Mark III</name>"
                            "</header><game name=\"S\">" +
                                rom_xml("s.sms", test::patterned_bytes(32768, 9)) +
                                "</game></datafile>";
    EXPECT_EQ(run({"collection", "--dat", dat, "--dat", other, "--fixdat", fixdat}), kBadUsage);
    EXPECT_THAT(err_.str(), HasSubstr("--fixdat names one file but 2 DATs were counted"));
}

// Names as No-Intro writes them, none had: --retail, --filter and --1g1r choose the games
// listed, counted, and written into the fixdat, and say what they chose among.
TEST_F(CollectionCommandTest, FiltersChooseTheGamesListedAsRomManagersDo) {
    const char* names[] = {"Sonic (USA, Europe)", "Sonic (Japan)",           "Sonic (USA) (Beta)",
                           "Columns (Japan)",     "Columns (World) (Rev 1)", "Columns (World)",
                           "Zany (Japan)"};
    std::string games;
    unsigned seed = 10;
    for (const char* name : names)
        games += std::string("<game name=\"") + name + "\">" +
                 rom_xml("x.md", test::patterned_bytes(1024, seed++)) + "</game>";
    const std::string dat = (folder_ / "md.xml").string();
    std::ofstream(dat) << "<datafile><header><name>Sega - Mega Drive - Genesis</name>"
                          "<version>1</version></header>" +
                              games + "</datafile>";
    const auto listed = [&](std::vector<std::string> options) {
        std::vector<std::string> arguments = {"collection", "--dat", dat, "--json"};
        arguments.insert(arguments.end(), options.begin(), options.end());
        std::vector<std::string> names;
        if (run(arguments) != kDone) {
            ADD_FAILURE() << err_.str();
            return names;
        }
        const json report = json::parse(out_.str());
        for (const json& game : report["dats"][0]["games"])
            names.push_back(game["name"]);
        return names;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(listed({"--retail"}).size(), 6u);
    EXPECT_EQ(listed({"--filter", "^SONIC \\("}),
              (Names{"Sonic (USA, Europe)", "Sonic (Japan)", "Sonic (USA) (Beta)"}));
    EXPECT_EQ(listed({"--retail", "--1g1r"}),
              (Names{"Sonic (USA, Europe)", "Columns (World) (Rev 1)", "Zany (Japan)"}));
    EXPECT_EQ(listed({"--1g1r", "--prefer", "JPN"}),
              (Names{"Sonic (Japan)", "Columns (World) (Rev 1)", "Zany (Japan)"}));
    EXPECT_EQ(json::parse(out_.str())["dats"][0]["before_filters"],
              json::parse(R"({"games": 7, "have": 0})"));

    ASSERT_EQ(run({"collection", "--dat", dat, "--retail", "--1g1r", "--missing"}), kDone);
    EXPECT_THAT(out_.str(), HasSubstr("Sega - Mega Drive - Genesis (1): have 0 of 3 (before the "
                                      "filters: have 0 of 7)\n"));
    const std::string fixdat = (folder_ / "fix.dat").string();
    ASSERT_EQ(run({"collection", "--dat", dat, "--retail", "--1g1r", "--fixdat", fixdat, "--json"}),
              kDone);
    EXPECT_EQ(json::parse(out_.str())["fixdats"][0]["games"], 3);

    EXPECT_EQ(run({"collection", "--dat", dat, "--filter", "("}), kBadUsage);
    EXPECT_THAT(err_.str(), HasSubstr("--filter: \"(\" is no regular expression"));
}

TEST_F(CollectionCommandTest, BadUsage) {
    EXPECT_EQ(run({"collection", "--library", (folder_ / "nowhere").string()}), kBadUsage);
    EXPECT_THAT(err_.str(), HasSubstr("nowhere\" is not a folder"));
    EXPECT_EQ(run({"collection", "--json", "--csv"}), kBadUsage);
}

// A spreadsheet takes a cell that starts with =, +, - or @ for a formula: a DAT's name
// never runs as one.
TEST(CollectionOutputTest, CsvFieldsAreQuotedAndNeverFormulas) {
    DatFile dat;
    dat.name = "=HYPERLINK(\"http://x\")";
    dat.version = "1,2";
    dat.entries = {{"@SUM(A1)", "a.md"}, {"Plain", "b.md"}};
    GameCollection counted;
    counted.dats.push_back(
        {0, {{"@SUM(A1)", {0}, false, "", ""}, {"Plain", {1}, true, "/r/-b.md", ""}}, 1});
    EXPECT_EQ(collection_csv({dat}, counted, false),
              "dat,version,game,have,path\r\n"
              "\"'=HYPERLINK(\"\"http://x\"\")\",\"1,2\",'@SUM(A1),no,\r\n"
              "\"'=HYPERLINK(\"\"http://x\"\")\",\"1,2\",Plain,yes,/r/-b.md\r\n");
    EXPECT_EQ(collection_csv({dat}, counted, true),
              "dat,version,game,have,path\r\n"
              "\"'=HYPERLINK(\"\"http://x\"\")\",\"1,2\",'@SUM(A1),no,\r\n");
}

}  // namespace
}  // namespace kestrel::cli
