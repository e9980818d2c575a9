// The Linux platform over a mount table whose volumes are folders of a temporary folder:
// drive letters, labels and drive paths resolved when asked, and the whole device link
// reading a dumper's files and writing its command file through it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "device/command_blocks.h"
#include "device/device_link.h"
#include "device/platform_linux.h"
#include "tests/device/linux_test_support.h"

namespace kestrel {
namespace {

// One bit per letter counted from A: D is 1 << 3 = 8 and E is 1 << 4 = 16, so a stick and a dumper
// together give 24.
constexpr std::uint32_t kDriveD = 1u << ('D' - 'A');
constexpr std::uint32_t kDriveE = 1u << ('E' - 'A');
constexpr std::uint32_t kDriveF = 1u << ('F' - 'A');

// Three mounted folders: an empty stick (D:), an internal disk and the dumper (E:).
class LinuxPlatformTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.ok());
        // The names set the letters, since volumes are lettered in sorted order: a-stick before
        // c-dumper. 0-later sorts ahead of both but is not in the mount table yet, so it has no
        // letter.
        for (const char* name : {"a-stick", "b-internal", "c-dumper", "0-later"}) {
            std::filesystem::create_directory(folder_ / name);
        }
        // Per device, whether it is removable and its label. The internal disk is the one marked
        // false, so it takes no letter and the dumper follows the stick directly.
        facts_.devices = {
            {"/dev/sdb1", {true, "STICK"}},
            {"/dev/sda3", {false, "data"}},
            {"/dev/sdc1", {true, "KESTREL"}},
            {"/dev/sdd1", {true, "LATER"}},
        };
        // Kept in a member so that a test can append a line and write the longer table back.
        mount_table_ = test::mountinfo_line(20, "/proc", "proc", "proc", "0:20") +
                       test::mountinfo_line(40, folder_ / "a-stick", "vfat", "/dev/sdb1") +
                       test::mountinfo_line(41, folder_ / "b-internal", "ext4", "/dev/sda3") +
                       test::mountinfo_line(42, folder_ / "c-dumper", "vfat", "/dev/sdc1");
        test::write_text(table_path(), mount_table_);
    }

    std::string table_path() const { return folder_ / "mountinfo"; }
    std::string dumper_file(const char* name) const { return folder_ / "c-dumper" + "/" + name; }

    test::TempFolder folder_;
    test::FakeDeviceFacts facts_;
    std::string mount_table_;
    // Declared last because its initializer uses folder_ and facts_, and members are built in the
    // order of declaration. The table file is written only later, in SetUp, so the platform must
    // cope with a path that does not exist yet.
    LinuxPlatform platform_{table_path(), facts_};
};

TEST_F(LinuxPlatformTest, RemovableVolumesAreTheDrivesFromD) {
    EXPECT_EQ(platform_.present_drives(), kDriveD | kDriveE);
    // A letter counts in either case, F: is the first one without a volume, and text that is no
    // drive at all is answered with false.
    const struct {
        const char* root;
        bool removable;
    } cases[] = {
        {"D:", true},  {"E:", true},  {"e:", true},    {"F:", false},
        {"C:", false}, {"A:", false}, {"/tmp", false}, {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform_.is_removable(c.root), c.removable) << c.root;
    }
}

TEST_F(LinuxPlatformTest, LabelsOfTheDrives) {
    char label[256];
    // Without a terminating zero from the platform, the label would run on into the x's and the
    // comparison would fail.
    std::memset(label, 'x', sizeof label);
    ASSERT_TRUE(platform_.volume_label("E:", label));
    EXPECT_STREQ(label, "KESTREL");
    // The shorter label goes over the longer one in the same buffer; without its own terminator it
    // would read "STICKEL".
    ASSERT_TRUE(platform_.volume_label("D:", label));
    EXPECT_STREQ(label, "STICK");
    EXPECT_FALSE(platform_.volume_label("F:", label));
}

TEST_F(LinuxPlatformTest, MountPointsOfTheDrives) {
    EXPECT_EQ(platform_.mount_point("D:"), folder_ / "a-stick");
    EXPECT_EQ(platform_.mount_point("E:"), folder_ / "c-dumper");
    EXPECT_EQ(platform_.mount_point("F:"), "");
}

TEST_F(LinuxPlatformTest, VolumesAreNamedByTheDeviceNumberOfTheirFileSystem) {
    // Here the device numbers are given explicitly. The internal disk is left out, which changes
    // no letter, and 8:17 must come back as dev-8-17.
    test::write_text(
        table_path(),
        test::mountinfo_line(40, folder_ / "a-stick", "vfat", "/dev/sdb1", "8:17") +
            test::mountinfo_line(42, folder_ / "c-dumper", "vfat", "/dev/sdc1", "8:33"));
    EXPECT_EQ(platform_.volume_identity("D:"), "dev-8-17");
    EXPECT_EQ(platform_.volume_identity("E:"), "dev-8-33");
    EXPECT_EQ(platform_.volume_identity("F:"), "");
}

TEST_F(LinuxPlatformTest, OverlongLabelIsCutToFitTheBuffer) {
    // Changed before the first query, so the platform cannot have taken up the old label yet.
    facts_.devices["/dev/sdc1"].label = std::string(300, 'L');
    char label[256];
    std::memset(label, 'x', sizeof label);
    ASSERT_TRUE(platform_.volume_label("E:", label));
    // 255 characters and the terminating zero fill the 256-byte buffer exactly; the other 45 of
    // the 300 are dropped.
    EXPECT_EQ(std::string(label), std::string(255, 'L'));
}

TEST_F(LinuxPlatformTest, LettersFollowTheMountTableAsItIsWhenAsked) {
    test::write_file(folder_ / "0-later/K-DRIVER.DMP", {1, 2, 3});
    test::write_text(table_path(), mount_table_ + test::mountinfo_line(43, folder_ / "0-later",
                                                                       "vfat", "/dev/sdd1"));
    // The new volume sorts first and takes D:, moving the others up one letter.
    EXPECT_EQ(platform_.present_drives(), kDriveD | kDriveE | kDriveF);
    char label[256];
    ASSERT_TRUE(platform_.volume_label("D:", label));
    EXPECT_STREQ(label, "LATER");
    ASSERT_TRUE(platform_.volume_label("F:", label));
    EXPECT_STREQ(label, "KESTREL");
    // The stick that had D: before holds no such file, so a successful open shows that the path
    // now leads to the new volume.
    const FileHandle file = platform_.open_read("D:\\K-DRIVER.DMP");
    EXPECT_NE(file, kInvalidFile);
    platform_.close(file);

    test::write_text(table_path(), "");  // everything unplugged
    EXPECT_EQ(platform_.present_drives(), 0u);
    // The file is still in its folder on disk; it cannot be opened because no mounted volume
    // answers to D: any more.
    EXPECT_EQ(platform_.open_read("D:\\K-DRIVER.DMP"), kInvalidFile);
}

TEST_F(LinuxPlatformTest, DrivePathsLeadToTheVolumeOtherPathsAreUsedAsTheyAre) {
    test::write_file(dumper_file("K-DRIVER.DMP"), test::pattern_bytes(4096));
    const FileHandle status = platform_.open_read("E:\\K-DRIVER.DMP");
    ASSERT_NE(status, kInvalidFile);
    platform_.close(status);
    EXPECT_EQ(platform_.open_read("D:\\K-DRIVER.DMP"), kInvalidFile);  // not on the stick
    EXPECT_EQ(platform_.open_read("F:\\K-DRIVER.DMP"), kInvalidFile);  // no such drive
    EXPECT_EQ(platform_.create_write("F:\\CMD.CMD"), kInvalidFile);

    // A path without a drive letter is opened as it stands, here the same file that E: led to.
    const FileHandle plain = platform_.open_read(dumper_file("K-DRIVER.DMP").c_str());
    ASSERT_NE(plain, kInvalidFile);
    platform_.close(plain);

    const std::uint8_t block[3] = {0x5A, 0x13, 0x06};
    const FileHandle command = platform_.create_write("E:\\CMD.CMD");
    ASSERT_NE(command, kInvalidFile);
    std::uint32_t count = 0;
    EXPECT_TRUE(platform_.write(command, block, sizeof block, &count));
    platform_.close(command);
    // Read back by its plain path, which proves that the drive path led into the dumper's folder
    // and that the file holds just these three bytes.
    EXPECT_EQ(test::read_file(dumper_file("CMD.CMD")),
              std::vector<std::uint8_t>(block, block + sizeof block));
}

// The device link searching, probing, reading and commanding a dumper through the platform.
class DeviceLinkOnLinux : public LinuxPlatformTest {
  protected:
    void SetUp() override {
        // Goes first, because it makes the folder that the dumper's files are written into.
        LinuxPlatformTest::SetUp();
        status_ = test::pattern_bytes(0x8000 + 2048, 1);
        // Copies 16 bytes: the 15 characters and their terminating zero, which the test compares
        // as well.
        std::memcpy(status_.data() + 0x8000, "KESTREL-FW 1.04", 16);
        rom_ = test::pattern_bytes(512 * 1024, 2);
        test::write_file(dumper_file("K-DRIVER.DMP"), status_);
        test::write_file(dumper_file("DUMP.ROM"), rom_);
        // The link's state is global and outlives a fixture, so it is cleared to keep a drive
        // found by one test out of the next.
        std::memset(&device_link, 0, sizeof device_link);
        set_platform(&platform_);
    }
    // The global pointer is taken back while platform_ still exists; left in place, it would
    // dangle once the fixture is destroyed.
    void TearDown() override { set_platform(nullptr); }

    std::vector<std::uint8_t> status_;
    std::vector<std::uint8_t> rom_;
};

TEST_F(DeviceLinkOnLinux, FindsTheDumperAndReadsItsFiles) {
    // The stick on D: is removable too, so the search has to pass over it to reach the dumper on
    // E:.
    ASSERT_EQ(find_device(0), 1);
    EXPECT_EQ(device_link.drive_letter, 'E');
    EXPECT_STREQ(device_link.volume_label, "KESTREL");
    EXPECT_EQ(0, std::memcmp(device_link.firmware_id, "KESTREL-FW 1.04", 16));

    // A 128 KiB piece into an aligned buffer, as a dump reads it.
    struct alignas(4096) Piece {
        std::uint8_t bytes[131072];
    };
    // On the heap because of its 128 KiB; since C++17, new honours the 4096 alignment of the type.
    auto piece = std::make_unique<Piece>();
    // 0x20000 is 131072, so this is the second 128 KiB piece of the ROM.
    ASSERT_EQ(read_rom(0x20000, piece->bytes, 131072), 131072);
    EXPECT_TRUE(std::equal(piece->bytes, piece->bytes + 131072, rom_.begin() + 0x20000));

    std::uint8_t shortread[1023];
    // Offset and length are both odd, and the read ends at 2048; the byte count is returned even
    // so.
    ASSERT_EQ(read_rom(1025, shortread, sizeof shortread), 1023);
    EXPECT_TRUE(std::equal(shortread, shortread + sizeof shortread, rom_.begin() + 1025));

    std::vector<std::uint8_t> window(8192);
    // Returns 1 for success here, not a number of bytes as read_rom does.
    ASSERT_EQ(read_rom8(0x4000, window.data(), 8192), 1);
    for (std::size_t i = 0; i < window.size(); ++i) {
        // Each byte of the window is the odd byte of a pair in the file. Address 0x4000 doubles to
        // 0x8000, so window[0] is byte 0x8001 and window[8191] is byte 0xBFFF: 8192 bytes drawn
        // from 16 KiB.
        ASSERT_EQ(window[i], rom_[0x8000 + 2 * i + 1]) << i;
    }
}

TEST_F(DeviceLinkOnLinux, CommandBlocksLandInTheCommandFile) {
    ASSERT_EQ(find_device(0), 1);
    // The result is the size of the whole block sent, not the single byte meant for the cartridge.
    ASSERT_EQ(write_cart_byte(0xFFFF, 0), static_cast<int>(kBlockSize));
    const std::vector<std::uint8_t> written = test::read_file(dumper_file("CMD.CMD"));
    // One command leaves exactly one block in the file. The check is fatal because the next line
    // reads its first byte.
    ASSERT_EQ(written.size(), kBlockSize);
    EXPECT_EQ(written[0], kBlockLead);
}

TEST_F(DeviceLinkOnLinux, UnpluggedDumperIsNotFound) {
    ASSERT_EQ(find_device(0), 1);
    // Only the table changes; the dumper's files stay on disk, so a link that went on using the
    // old folder would still find them.
    test::write_text(table_path(),
                     test::mountinfo_line(40, folder_ / "a-stick", "vfat", "/dev/sdb1"));
    // Asks first for the letter found before, still E in device_link, and then searches all
    // drives, where the stick remains but must not be taken for a dumper.
    EXPECT_EQ(find_device(device_link.drive_letter), 0);
    EXPECT_EQ(find_device(0), 0);
}

}  // namespace
}  // namespace kestrel
