// kestrel-cli verify on zips: an entry of a TorrentZip archive is said to be one, in its
// line, its whole report and its JSON; a zip another program changed after it was zipped is
// said not to be, and why; a plain image says nothing of it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "operations/torrentzip/torrentzip_writer.h"
#include "tests/cli/command_rig.h"
#include "tests/support/cartridge_builder.h"

namespace kestrel::cli {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using json = nlohmann::json;

class TorrentZipVerifyTest : public CommandRig {
  protected:
    // lib/Tidy.zip as Kestrel writes it, lib/Changed.zip the same but for the external
    // attributes another zip program gave its entry afterwards, and lib/Plain.md.
    void prepare() {
        write("lib/Plain.md", test::md_cartridge(32 * 1024, 0x2202, 6));
        const std::vector<std::uint8_t> image = test::md_cartridge(64 * 1024, 0x2201, 5);
        FileError cause;
        ASSERT_TRUE(save_torrentzip(path("lib/Tidy.zip"), {{"Tidy.md", image.data(), image.size()}},
                                    cause));
        ASSERT_TRUE(save_torrentzip(path("lib/Changed.zip"),
                                    {{"Changed.md", image.data(), image.size()}}, cause));
        std::vector<std::uint8_t> changed = file_bytes(path("lib/Changed.zip"));
        // The central directory's one record starts where the end record says; its external
        // attributes lie 38 bytes in.
        const std::size_t end = changed.size() - 22 - 22;
        const std::size_t directory = changed[end + 16] | changed[end + 17] << 8 |
                                      changed[end + 18] << 16 | changed[end + 19] << 24;
        changed[directory + 38] = 0x20;
        write("lib/Changed.zip", changed);
    }
};

TEST_F(TorrentZipVerifyTest, EachZipEntryIsSaidToBeTorrentZipOrNotInJson) {
    ASSERT_NO_FATAL_FAILURE(prepare());
    run({"verify", path("lib"), "--json"});
    const json report = json::parse(out_.str());
    ASSERT_EQ(report["files"].size(), 3u) << out_.str();
    std::map<std::string, std::pair<json, json>> seen;
    for (const json& file : report["files"])
        seen[file["entry"].is_null() ? "" : file["entry"].get<std::string>()] = {
            file["torrentzip"], file["torrentzip_fault"]};
    EXPECT_EQ(seen["Tidy.md"], (std::pair<json, json>{true, nullptr}));
    EXPECT_EQ(seen["Changed.md"], (std::pair<json, json>{false, "directory_changed"}));
    EXPECT_EQ(seen[""], (std::pair<json, json>{nullptr, nullptr}));
}

TEST_F(TorrentZipVerifyTest, TheLinesAndTheWholeReportSayIt) {
    ASSERT_NO_FATAL_FAILURE(prepare());
    run({"verify", path("lib")});
    // The folder's files as the system lists them, with its own separators.
    const auto listed = [&](const char* name) { return (folder_ / "lib" / name).string(); };
    EXPECT_THAT(out_.str(), HasSubstr(listed("Tidy.zip") + " \u203a Tidy.md  (TorrentZip)\n"));
    EXPECT_THAT(out_.str(), HasSubstr(listed("Changed.zip") + " \u203a Changed.md\n"));
    EXPECT_THAT(out_.str(), HasSubstr(listed("Plain.md") + "\n"));
    EXPECT_THAT(out_.str(), Not(HasSubstr("Changed.md  (TorrentZip)")));

    run({"verify", path("lib/Tidy.zip")});
    EXPECT_THAT(out_.str(), HasSubstr("\nArchive: TorrentZip\n"));
    run({"verify", path("lib/Changed.zip")});
    EXPECT_THAT(out_.str(), HasSubstr("\nArchive: not TorrentZip: changed since it was zipped: "
                                      "the comment's CRC-32 is not its directory's\n"));
    run({"verify", path("lib/Plain.md")});
    EXPECT_THAT(out_.str(), Not(HasSubstr("Archive:")));
}

}  // namespace
}  // namespace kestrel::cli
