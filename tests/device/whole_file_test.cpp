// Reading a file whole: a regular file's bytes, and the refusals of what is not one (or is
// too large) made before anything is read; a FIFO never makes the reader wait.
#include "device/whole_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <random>
#include <string>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace kestrel {
namespace {

namespace fs = std::filesystem;

class WholeFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::random_device random;
        // A random number in the name keeps test processes that run side by side out of each
        // other's folders.
        folder_ = fs::temp_directory_path() / ("kestrel-whole-" + std::to_string(random()));
        fs::create_directory(folder_);
    }
    // GoogleTest calls this after a failed assertion too, so the folder goes away either way.
    void TearDown() override { fs::remove_all(folder_); }

    fs::path write(const std::string& name, const std::string& bytes) {
        const fs::path file = folder_ / name;
        // The unnamed stream is closed at the end of this statement, so the bytes are in the file
        // before its path is returned.
        std::ofstream(file, std::ios::binary) << bytes;
        return file;
    }

    fs::path folder_;
};

TEST_F(WholeFileTest, ReadsARegularFileAndRefusesTheRest) {
    const fs::path file = write("game.md", "SEGA MEGA DRIVE");
    // The text is 15 bytes long, so a file exactly as large as the limit is still read.
    const WholeFile read = read_whole_file(file, 15);
    EXPECT_FALSE(read.failure);
    EXPECT_EQ(std::string(read.bytes.begin(), read.bytes.end()), "SEGA MEGA DRIVE");
    EXPECT_TRUE(read_whole_file(write("empty.md", ""), 0).bytes.empty());

    const struct {
        const char* name;
        fs::path path;
        WholeFileFailure failure;
    } cases[] = {
        {"over the limit", file, WholeFileFailure::TooLarge},
        {"no such file", folder_ / "gone.md", WholeFileFailure::Missing},
        {"a folder", folder_, WholeFileFailure::NotAFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One byte less than the 15 of game.md, which turns the file read above into one that is
        // too large.
        const WholeFile refused = read_whole_file(c.path, 14);
        EXPECT_EQ(refused.failure, c.failure);
        EXPECT_TRUE(refused.bytes.empty());
    }
}

#ifndef _WIN32
TEST_F(WholeFileTest, DevicesLinksToNothingAndFifosAreRefusedAtOnce) {
    fs::create_symlink(folder_ / "gone.md", folder_ / "dangling.md");
    // The link itself exists, but the answer is about its target.
    EXPECT_EQ(read_whole_file(folder_ / "dangling.md", 1024).failure, WholeFileFailure::Missing);
    // This device never reaches an end, so it has to be refused for its kind and not by reading
    // it.
    EXPECT_EQ(read_whole_file("/dev/zero", 1024).failure, WholeFileFailure::NotAFile);

    const fs::path fifo = folder_ / "pipe.md";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // Runs on a thread of its own, so that a reader that blocks shows up as a timeout here.
    auto read = std::async(std::launch::async, [&] { return read_whole_file(fifo, 1024); });
    if (read.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Lets a reader that waits for a writer go, so that the test ends.
        const int writer = ::open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
        // A non-blocking open for writing fails when no reader has the FIFO open. Otherwise,
        // closing the writer gives the reader its end of file. The future's destructor waits for
        // that thread, so without this the failed test would hang.
        if (writer >= 0)
            ::close(writer);
        FAIL() << "the reader waits on the FIFO";
    }
    EXPECT_EQ(read.get().failure, WholeFileFailure::NotAFile);
}
#endif

}  // namespace
}  // namespace kestrel
