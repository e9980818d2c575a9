// The platform of made-up drives: drive queries, which files open, and how reads and
// writes of the device files behave.

#include "sim/sim_platform.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>

#include "sim_fixtures.h"

namespace kestrel::sim {
namespace {

using testing::command_block;
using ::testing::ElementsAre;
using testing::kKiB;
using testing::patterned_rom;
using testing::test_firmware_id;

class SimPlatformTest : public ::testing::Test {
  protected:
    SimPlatformTest()
        : dumper_(Console::MD, patterned_rom(128 * kKiB), "KESTREL", test_firmware_id()) {
        platform_.add_other_drive('C', false, "SYSTEM");
        platform_.add_other_drive('D', true, "USB STICK");
        platform_.attach('E', &dumper_);
    }

    SimDumper dumper_;
    SimPlatform platform_;
};

TEST_F(SimPlatformTest, DrivesAnswerTheirQueriesAndProbesAreRecorded) {
    EXPECT_EQ(platform_.present_drives(), (1u << 2) | (1u << 3) | (1u << 4));

    struct Root {
        const char* root;
        bool removable;
        bool has_label;
        const char* label;
    };
    const Root roots[] = {
        {"C:", false, true, "SYSTEM"}, {"D:", true, true, "USB STICK"},
        {"E:", true, true, "KESTREL"}, {"E:\\", true, true, "KESTREL"},
        {"F:", false, false, ""},      {"EE", false, false, ""},
    };
    for (const Root& root : roots) {
        SCOPED_TRACE(root.root);
        EXPECT_EQ(platform_.is_removable(root.root), root.removable);
        char label[256] = "untouched";
        EXPECT_EQ(platform_.volume_label(root.root, label), root.has_label);
        if (root.has_label) {
            EXPECT_STREQ(label, root.label);
        }
    }
    EXPECT_THAT(platform_.probed(), ElementsAre('C', 'D', 'E', 'E', 'F'));

    platform_.clear_probed();
    platform_.detach('E');
    EXPECT_EQ(platform_.present_drives(), (1u << 2) | (1u << 3));
    EXPECT_FALSE(platform_.is_removable("E:"));
    EXPECT_THAT(platform_.probed(), ElementsAre('E'));
}

TEST_F(SimPlatformTest, OnlyTheDeviceFilesOfADumperOpen) {
    struct Path {
        const char* path;
        bool opens_for_reading;
        bool opens_for_writing;
    };
    const Path paths[] = {
        {"E:\\DUMP.ROM", true, false},    {"E:\\K-DRIVER.DMP", true, false},
        {"E:\\CMD.CMD", true, true},      {"e:\\CMD.CMD", true, true},
        {"E:\\README.TXT", false, false}, {"E:DUMP.ROM", false, false},
        {"E:/DUMP.ROM", false, false},    {"D:\\DUMP.ROM", false, false},
        {"F:\\DUMP.ROM", false, false},   {"/tmp/DUMP.ROM", false, false},
    };
    for (const Path& path : paths) {
        SCOPED_TRACE(path.path);
        const FileHandle reading = platform_.open_read(path.path);
        EXPECT_EQ(reading != kInvalidFile, path.opens_for_reading);
        platform_.close(reading);
        const FileHandle writing = platform_.create_write(path.path);
        EXPECT_EQ(writing != kInvalidFile, path.opens_for_writing);
        platform_.close(writing);
    }
}

TEST_F(SimPlatformTest, ReadsFollowThePositionAndStopAtTheEnd) {
    const FileHandle file = platform_.open_read("E:\\K-DRIVER.DMP");
    ASSERT_NE(file, kInvalidFile);
    std::uint8_t buffer[4096];
    std::uint32_t count = 1;

    ASSERT_TRUE(platform_.seek(file, 0x8000));
    ASSERT_TRUE(platform_.read(file, buffer, 8, &count));
    ASSERT_EQ(count, 8u);
    ASSERT_TRUE(platform_.read(file, buffer + 8, 8, &count));
    const auto id = test_firmware_id();
    EXPECT_EQ(std::memcmp(buffer, id.data(), id.size()), 0) << "the second read continues";

    const auto size = static_cast<std::uint32_t>(dumper_.file_size(SimDumper::kStatusFile));
    ASSERT_TRUE(platform_.seek(file, size - 1024));
    ASSERT_TRUE(platform_.read(file, buffer, sizeof buffer, &count));
    EXPECT_EQ(count, 1024u);
    ASSERT_TRUE(platform_.read(file, buffer, sizeof buffer, &count));
    EXPECT_EQ(count, 0u);

    std::uint32_t written = 1;
    EXPECT_FALSE(platform_.write(file, buffer, 512, &written)) << "opened for reading";
    EXPECT_EQ(written, 0u);
    platform_.close(file);
    EXPECT_FALSE(platform_.read(file, buffer, 16, &count)) << "closed";
    EXPECT_FALSE(platform_.seek(file, 0)) << "closed";
}

TEST_F(SimPlatformTest, ACommandWriteIsCarriedOutBeforeWriteReturns) {
    const FileHandle file = platform_.create_write("E:\\CMD.CMD");
    ASSERT_NE(file, kInvalidFile);
    const auto block = command_block(0xFFF0, 0, 0);
    std::uint32_t count = 0;
    ASSERT_TRUE(platform_.write(file, block.data(), 512, &count));
    EXPECT_EQ(count, 512u);
    EXPECT_THAT(dumper_.commands(), ElementsAre(SimCommand{0xFFF0, 0, 0}));

    std::uint8_t buffer[16];
    EXPECT_FALSE(platform_.read(file, buffer, sizeof buffer, &count)) << "opened for writing";
    platform_.close(file);
    EXPECT_EQ(dumper_.commands().size(), 1u) << "closing carries out nothing more";
}

TEST_F(SimPlatformTest, FailingCommandsFailTheWrite) {
    dumper_.set_faults(SimFaults{std::nullopt, true, false});
    const FileHandle file = platform_.create_write("E:\\CMD.CMD");
    ASSERT_NE(file, kInvalidFile);
    const auto block = command_block(0xFFF0, 0, 0);
    std::uint32_t count = 1;
    EXPECT_FALSE(platform_.write(file, block.data(), 512, &count));
    EXPECT_EQ(count, 0u);
    platform_.close(file);
}

TEST_F(SimPlatformTest, AFileOfADetachedDumperFails) {
    const FileHandle file = platform_.open_read("E:\\DUMP.ROM");
    ASSERT_NE(file, kInvalidFile);
    std::uint8_t buffer[1024];
    std::uint32_t count = 0;
    ASSERT_TRUE(platform_.read(file, buffer, sizeof buffer, &count));

    platform_.detach('E');
    EXPECT_FALSE(platform_.read(file, buffer, sizeof buffer, &count));
    // Another dumper on the same letter is another device: the old handle stays dead.
    SimDumper other(Console::MD, patterned_rom(128 * kKiB), "OTHER", test_firmware_id());
    platform_.attach('E', &other);
    EXPECT_FALSE(platform_.read(file, buffer, sizeof buffer, &count));
    platform_.close(file);
}

}  // namespace
}  // namespace kestrel::sim
