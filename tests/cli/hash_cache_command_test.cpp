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
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>

#include "cli/commands/commands.h"
#include "cli/exit_status.h"
#include "device/image_hashes.h"
#include "tests/support/scoped_variable.h"

namespace kestrel::cli {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using json = nlohmann::json;
using namespace std::chrono_literals;
using test::ScopedVariable;

std::vector<std::uint8_t> patterned(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(size);
    for (auto& byte : bytes)
        byte = static_cast<std::uint8_t>(random());
    return bytes;
}

std::string rom_xml(const std::string& name, const std::vector<std::uint8_t>& image) {
    const ImageHashes hashes = hash_image(image.data(), image.size());
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(hashes.crc32));
    return "<rom name=\"" + name + "\" size=\"" + std::to_string(image.size()) + "\" crc=\"" + crc +
           "\" sha1=\"" + hashes.sha1 + "\"/>";
}

class HashCacheCommandTest : public ::testing::Test {
  protected:
    void SetUp() override {
#ifdef _WIN32
        GTEST_SKIP() << "the data and cache folders on Windows are the user's application data "
                        "folders, which no variable moves";
#else
        std::random_device random;
        folder_ =
            fs::temp_directory_path() / ("kestrel-cli-hash-cache-" + std::to_string(random()));
        fs::create_directories(folder_ / "library");
        data_home_.emplace("XDG_DATA_HOME", (folder_ / "data").string());
        cache_home_.emplace("XDG_CACHE_HOME", (folder_ / "cache").string());
        alpha_ = write("library/alpha.md", patterned(64 * 1024, 1));
        beta_ = write("library/beta.md", patterned(64 * 1024, 2));
        dat_ = (folder_ / "md.xml").string();
        std::ofstream(dat_) << "<datafile><header><name>Sega - Mega Drive - Genesis</name>"
                               "</header><game name=\"Alpha\">" +
                                   rom_xml("alpha.md", patterned(64 * 1024, 1)) +
                                   "</game><game name=\"Beta\">" +
                                   rom_xml("beta.md", patterned(64 * 1024, 2)) +
                                   "</game></datafile>";
#endif
    }
    void TearDown() override {
        cache_home_.reset();
        data_home_.reset();
        if (!folder_.empty())
            fs::remove_all(folder_);
    }

    // A file of the library, written an hour ago as a library's files usually were.
    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        const fs::path file = folder_ / name;
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()),
                   static_cast<std::streamsize>(bytes.size()));
        fs::last_write_time(file, fs::file_time_type::clock::now() - 1h);
        return file.string();
    }
    static void rot(const std::string& path) {
        const fs::file_time_type time = fs::last_write_time(path);
        std::fstream file(path, std::ios::binary | std::ios::in | std::ios::out);
        file.seekp(1000);
        file.put('\x42').put('\x43');
        file.close();
        fs::last_write_time(path, time);
    }

    int run(const std::vector<std::string>& arguments) {
        out_.str("");
        err_.str("");
        CommandLine line;
        if (const std::optional<int> ended = parse_command_line(arguments, line, out_, err_))
            return *ended;
        const CommandIo io{out_, err_, line.json, false};
        return run_command(line, io);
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

    fs::path folder_;
    std::optional<ScopedVariable> data_home_, cache_home_;
    std::string alpha_, beta_, dat_;
    std::ostringstream out_;
    std::ostringstream err_;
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
