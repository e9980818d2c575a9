// kestrel-cli's collection and verify with the hash cache, on real files, with a data folder
// and a cache folder of the test's own: collection answers from the cache, --rehash and
// verify read every byte, verify --cached says where its hashes came from, and a cache that
// is damaged or cannot be opened costs a line, never the command.
//
// A file "rots" here as a file on a failing disk does: other bytes, the same size and time,
// which only a read of its bytes can tell.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>

#include "cli/commands/commands.h"
#include "cli/exit_status.h"
#include "tests/cartridge/header_fixtures.h"
#include "tests/cli/command_rig.h"
#include "tests/support/scoped_variable.h"

namespace kestrel::cli {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using json = nlohmann::json;
using namespace std::chrono_literals;
using test::ScopedVariable;

// The data folder and the cache folder are the test's own; on Windows no variable moves them.
class HashCacheCommandTest : public OwnDataCommandRig {
  protected:
    void SetUp() override {
        OwnDataCommandRig::SetUp();
        if (IsSkipped())
            return;
        cache_home_.emplace("XDG_CACHE_HOME", path("cache"));
        const auto alpha = test::patterned_bytes(64 * 1024, 1),
                   beta = test::patterned_bytes(64 * 1024, 2);
        alpha_ = write_an_hour_ago("library/alpha.md", alpha);
        beta_ = write_an_hour_ago("library/beta.md", beta);
        dat_ = path("md.xml");
        std::ofstream(dat_) << "<datafile><header><name>Sega - Mega Drive - Genesis</name>"
                               "</header><game name=\"Alpha\">" +
                                   rom_xml("alpha.md", alpha) + "</game><game name=\"Beta\">" +
                                   rom_xml("beta.md", beta) + "</game></datafile>";
    }
    void TearDown() override {
        cache_home_.reset();
        CommandRig::TearDown();
    }

    // A file of the library, written an hour ago as a library's files usually were.
    std::string write_an_hour_ago(const std::string& name,
                                  const std::vector<std::uint8_t>& bytes) const {
        const std::string file = write(name, bytes);
        fs::last_write_time(file, fs::file_time_type::clock::now() - 1h);
        return file;
    }
    static void rot(const std::string& path) {
        const fs::file_time_type time = fs::last_write_time(path);
        std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(1000);
        file.put('\x42').put('\x43');
        file.close();
        fs::last_write_time(path, time);
    }

    // collection --json: how many games are had, and how many files the cache answered for.
    std::pair<int, int> count(const std::vector<std::string>& more = {}) {
        std::vector<std::string> arguments = {
            "collection", "--dat", dat_, "--library", (folder_ / "library").string(), "--json"};
        arguments.insert(arguments.end(), more.begin(), more.end());
        EXPECT_EQ(run(arguments), kDone) << err_.str();
        const json report = json::parse(out_.str());
        const json& cache = report["hash_cache"];
        return {report["dats"][0]["have"].get<int>(),
                cache.is_null() ? -1 : cache["from_cache"].get<int>()};
    }

    std::optional<ScopedVariable> cache_home_;
    std::string alpha_, beta_, dat_;
};

TEST_F(HashCacheCommandTest, CollectionAnswersFromTheCacheWhileVerifyAndRehashReadEveryByte) {
    EXPECT_EQ(count(), std::make_pair(2, 0));
    EXPECT_THAT(err_.str(),
                HasSubstr("Image files: 2, 0 known unchanged from the hash cache, 2 read"));
    rot(alpha_);
    EXPECT_EQ(count(), std::make_pair(2, 2)) << "the cache took alpha as unchanged";
    EXPECT_THAT(err_.str(),
                HasSubstr("Image files: 2, 2 known unchanged from the hash cache, 0 read"));

    // A quick look: the cache's hashes, and the output says so.
    ASSERT_EQ(run({"verify", "--cached", "--dat", dat_, (folder_ / "library").string()}), kDone)
        << out_.str() << err_.str();
    EXPECT_THAT(out_.str(), HasSubstr("OK          Alpha  " + alpha_));
    EXPECT_THAT(out_.str(),
                HasSubstr("Hashes from the hash cache (--cached, files unchanged since they were "
                          "hashed; not checked for rot): 2\n"));
    ASSERT_EQ(run({"verify", "--cached", "--dat", dat_, alpha_}), kDone);
    EXPECT_THAT(out_.str(), HasSubstr("Hashes: from the hash cache (--cached)"));
    ASSERT_EQ(run({"verify", "--cached", "--json", "--dat", dat_, alpha_}), kDone);
    EXPECT_EQ(json::parse(out_.str())["files"][0]["hashes_from_cache"], true);

    // verify reads every byte, finds the rot, and tells the cache.
    ASSERT_EQ(run({"verify", "--json", "--dat", dat_, alpha_}), kFailed);
    EXPECT_EQ(json::parse(out_.str())["files"][0]["result"], "nothing");
    EXPECT_EQ(json::parse(out_.str())["files"][0]["hashes_from_cache"], false);
    EXPECT_EQ(count(), std::make_pair(1, 2));

    // --rehash reads every file whatever the cache holds, and refreshes it.
    rot(beta_);
    EXPECT_EQ(count(), std::make_pair(1, 2));
    EXPECT_EQ(count({"--rehash"}), std::make_pair(0, 0));
    EXPECT_THAT(err_.str(), HasSubstr("Image files: 2, every one read (--rehash) and the hash "
                                      "cache refreshed"));
    EXPECT_EQ(count(), std::make_pair(0, 2));
}

TEST_F(HashCacheCommandTest, ADamagedCacheIsSetAsideWithALineAndANewOneServes) {
    const fs::path cache = folder_ / "cache" / "kestrel" / "hashes.sqlite";
    fs::create_directories(cache.parent_path());
    std::ofstream(cache, std::ios::binary) << std::string(5000, '\x17');
    EXPECT_EQ(count(), std::make_pair(2, 0));
    EXPECT_THAT(err_.str(),
                HasSubstr("The hash cache " + cache.string() + " was damaged: set aside as " +
                          cache.string() + ".damaged-"));
    int set_aside = 0;
    for (const fs::directory_entry& entry : fs::directory_iterator(cache.parent_path()))
        set_aside += entry.path().filename().string().rfind("hashes.sqlite.damaged-", 0) == 0;
    EXPECT_EQ(set_aside, 1);
    EXPECT_EQ(count(), std::make_pair(2, 2));
    EXPECT_THAT(err_.str(), Not(HasSubstr("set aside")));
}

TEST_F(HashCacheCommandTest, ACacheThatCannotBeOpenedIsALineAndTheCountGoesOn) {
    std::ofstream(folder_ / "cache") << "a file where the cache folder would be";
    EXPECT_EQ(count(), std::make_pair(2, -1));
    EXPECT_THAT(err_.str(), HasSubstr("The hash cache could not be opened: " +
                                      (folder_ / "cache" / "kestrel" / "hashes.sqlite").string()));
    EXPECT_THAT(err_.str(), HasSubstr("every file is hashed"));
}

}  // namespace
}  // namespace kestrel::cli
