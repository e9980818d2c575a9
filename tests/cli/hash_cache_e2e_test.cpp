// Two kestrel-cli programs counting at once with one hash cache, as a person running a
// count in a terminal while the window's DATs tab counts too: both end well, and what each
// hashed is in the cache for the next.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <random>
#include <string>

#include "tests/cli/cli_process.h"

namespace kestrel::cli::test {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using namespace std::chrono_literals;

class HashCacheProgramsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device random;
        folder_ =
            fs::temp_directory_path() / ("kestrel-cli-two-caches-" + std::to_string(random()));
        // No DAT of the user's, and a cache folder of the test's own.
        setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (folder_ / "cache").c_str(), 1);
        std::mt19937 bytes(7);
        for (const char* library : {"first", "second"}) {
            fs::create_directories(folder_ / library);
            for (int i = 0; i < kImages; ++i) {
                std::string image(16 * 1024, '\0');
                for (char& byte : image)
                    byte = static_cast<char>(bytes());
                const fs::path file = folder_ / library / ("image " + std::to_string(i) + ".md");
                std::ofstream(file, std::ios::binary) << image;
                fs::last_write_time(file, fs::file_time_type::clock::now() - 1h);
            }
        }
    }
    void TearDown() override {
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_CACHE_HOME");
        fs::remove_all(folder_);
    }

    std::vector<std::string> collection(const std::vector<std::string>& libraries) const {
        std::vector<std::string> arguments = {"collection", "--json"};
        for (const std::string& library : libraries) {
            arguments.push_back("--library");
            arguments.push_back((folder_ / library).string());
        }
        return arguments;
    }

    static constexpr int kImages = 600;
    fs::path folder_;
};

TEST_F(HashCacheProgramsTest, TwoProgramsCountingAtOnceBothKeepWhatTheyHashed) {
    // Both make the cache too: neither finds it there.
    CliProcess first(collection({"first"}));
    CliProcess second(collection({"second"}));
    for (CliResult run : {first.finish(), second.finish()}) {
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_THAT(run.err, Not(HasSubstr("The hash cache could not")));
        EXPECT_THAT(run.err, Not(HasSubstr("The hash cache stopped")));
        EXPECT_EQ(nlohmann::json::parse(run.out)["files"], kImages);
    }
    const CliResult both = run_cli(collection({"first", "second"}));
    ASSERT_EQ(both.status, 0) << both.err;
    EXPECT_EQ(nlohmann::json::parse(both.out)["hash_cache"]["from_cache"], 2 * kImages);
}

}  // namespace
}  // namespace kestrel::cli::test
