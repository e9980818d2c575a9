// kestrel-cli collection and verify on a library of a plain image, a zip, a 7z and a zip of
// two entries (one no game), written by libarchive's writer, with a data folder of the
// test's own: each image entry is counted and named as "archive › entry".

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "cli/commands/commands.h"
#include "cli/exit_status.h"
#include "tests/cli/command_rig.h"
#include "tests/support/archive_builder.h"
#include "tests/support/cartridge_builder.h"

namespace kestrel::cli {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using json = nlohmann::json;

class ArchiveCommandsTest : public OwnDataCommandRig {
  protected:
    // The library, and a DAT of its four games and one more.
    std::string prepare() {
        const auto plain = test::md_cartridge(64 * 1024, 0x101, 1);
        const auto zipped = test::md_cartridge(128 * 1024, 0x102, 2);
        const auto seven = test::md_cartridge(64 * 1024, 0x103, 3);
        const auto other = test::md_cartridge(32 * 1024, 0x104, 4);
        write("lib/Plain.md", plain);  // makes the library's folder
        test::write_archive(folder_ / "lib/Zipped.zip", "zip", "zip:compression=deflate",
                            {{"Zipped.md", zipped}});
        test::write_archive(folder_ / "lib/Seven.7z", "7zip", "7zip:compression=lzma2",
                            {{"Seven.md", seven}});
        test::write_archive(folder_ / "lib/Two.zip", "zip", "zip:compression=deflate",
                            {{"Other.gen", other}, {"readme.txt", {'h', 'i'}}});
        std::string dat =
            "<?xml version=\"1.0\"?>\n<datafile><header><name>Sega - Mega Drive "
            "- Genesis</name><version>1</version></header>\n";
        const auto game = [&](const std::string& name, const std::vector<std::uint8_t>& bytes) {
            dat += "<game name=\"" + name + "\">" + rom_xml(name, bytes) + "</game>\n";
        };
        game("Other", other);
        game("Plain", plain);
        game("Seven", seven);
        game("Zipped", zipped);
        game("Wanted", test::md_cartridge(64 * 1024, 0x105, 5));
        const fs::path file = folder_ / "md.xml";
        std::ofstream(file) << dat << "</datafile>\n";
        return file.string();
    }
};

TEST_F(ArchiveCommandsTest, CollectionCountsEveryImageEntry) {
    const std::string dat = prepare();
    const std::string lib = (folder_ / "lib").string();
    ASSERT_EQ(run({"collection", "--dat", dat, "--library", lib}), kDone) << err_.str();
    EXPECT_THAT(out_.str(), HasSubstr("have 4 of 5"));
    EXPECT_THAT(out_.str(), HasSubstr("  have     Other  " + lib + "/Two.zip \u203a Other.gen\n"));
    EXPECT_THAT(out_.str(), HasSubstr("  have     Seven  " + lib + "/Seven.7z \u203a Seven.md\n"));
    EXPECT_THAT(out_.str(), HasSubstr("  missing  Wanted\n"));

    ASSERT_EQ(run({"collection", "--dat", dat, "--library", lib, "--json"}), kDone);
    const json report = json::parse(out_.str());
    const json& other = report["dats"][0]["games"][0];
    EXPECT_EQ(other["name"], "Other");
    EXPECT_EQ(other["path"], lib + "/Two.zip");
    EXPECT_EQ(other["entry"], "Other.gen");
}

TEST_F(ArchiveCommandsTest, VerifyNamesArchiveAndEntry) {
    const std::string dat = prepare();
    const std::string lib = (folder_ / "lib").string();
    ASSERT_EQ(run({"verify", "--dat", dat, lib}), kDone) << out_.str() << err_.str();
    EXPECT_THAT(out_.str(),
                HasSubstr("OK          Zipped  " + lib + "/Zipped.zip \u203a Zipped.md\n"));
    EXPECT_THAT(out_.str(), HasSubstr("OK          Other  " + lib + "/Two.zip \u203a Other.gen\n"));
    EXPECT_THAT(out_.str(), HasSubstr("Files: 4\nVerified by a DAT: 4\n"));

    // One archive named, of one image: its whole report.
    ASSERT_EQ(run({"verify", "--dat", dat, lib + "/Seven.7z"}), kDone);
    EXPECT_THAT(out_.str(), HasSubstr("File: " + lib + "/Seven.7z \u203a Seven.md\nConsole: md\n"));

    ASSERT_EQ(run({"verify", "--dat", dat, "--json", lib + "/Two.zip", lib + "/Plain.md"}), kDone);
    const json report = json::parse(out_.str());
    ASSERT_EQ(report["files"].size(), 2u);
    EXPECT_EQ(report["files"][0]["path"], lib + "/Plain.md");
    EXPECT_TRUE(report["files"][0]["entry"].is_null());
    EXPECT_EQ(report["files"][1]["path"], lib + "/Two.zip");
    EXPECT_EQ(report["files"][1]["archive"], lib + "/Two.zip");
    EXPECT_EQ(report["files"][1]["entry"], "Other.gen");
    EXPECT_EQ(report["files"][1]["console"], "md");
}

}  // namespace
}  // namespace kestrel::cli
