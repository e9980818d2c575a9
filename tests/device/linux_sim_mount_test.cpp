// The device link on the running system's own Linux platform, with kestrel-sim mounted as
// the dumper: found in /proc/self/mountinfo by its label (also when mounted after a first
// search, and gone once unmounted), read past the page cache over FUSE, and a paging
// command that has reached the device before the next read.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "device/command_blocks.h"
#include "device/device_link.h"
#include "device/linux_mount_table_source.h"
#include "device/linux_volumes.h"
#include "device/platform.h"
#include "tests/device/linux_sim_mount.h"
#include "tests/device/linux_test_support.h"

namespace kestrel {
namespace {

constexpr std::size_t kBank = 0x4000;

// The drive letter of the system's volume labelled label, or 0.
char letter_labelled(const std::string& label) {
    Platform& system = system_platform();
    const std::uint32_t present = system.present_drives();
    for (char letter = 'D'; letter <= 'Z'; ++letter) {
        const char root[3] = {letter, ':', '\0'};
        char found[256] = {};
        if ((present & (1u << (letter - 'A'))) && system.volume_label(root, found) &&
            label == found) {
            return letter;
        }
    }
    return 0;
}

class LinuxSimMount : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!test::fuse_available()) {
            GTEST_SKIP() << "this process cannot mount FUSE file systems";
        }
        set_platform(nullptr);
        std::memset(&device_link, 0, sizeof device_link);
    }

    // A label no other mount of a test running beside this one carries.
    const std::string label_ = "LINUX SIM " + std::to_string(getpid());
};

TEST_F(LinuxSimMount, MdCartridgeReadsWholeThroughTheSystemsDrive) {
    const std::vector<std::uint8_t> rom = test::pattern_bytes(512 * 1024, 3);
    test::SimDumperMount mount(KESTREL_SIM_PROGRAM, "md", rom, label_, "LINUX FW 2");
    ASSERT_TRUE(mount.mounted());

    const char letter = letter_labelled(label_);
    ASSERT_NE(letter, 0) << "no drive labelled " << label_;
    ASSERT_EQ(find_device(static_cast<std::uint8_t>(letter)), 1);
    EXPECT_EQ(label_, device_link.volume_label);
    EXPECT_EQ(0, std::memcmp(device_link.firmware_id, "LINUX FW 2", 11));

    struct alignas(4096) Piece {
        std::uint8_t bytes[131072];
    };
    auto piece = std::make_unique<Piece>();
    ASSERT_EQ(read_rom(0x60000, piece->bytes, 131072), 131072);
    EXPECT_TRUE(std::equal(piece->bytes, piece->bytes + 131072, rom.begin() + 0x60000));

    // An unaligned buffer goes through the channel's own bounce.
    ASSERT_EQ(read_rom(0x1000, piece->bytes + 1, 8192), 8192);
    EXPECT_TRUE(std::equal(piece->bytes + 1, piece->bytes + 1 + 8192, rom.begin() + 0x1000));

    std::uint8_t status_text[7];
    ASSERT_EQ(read_status(0x8000, status_text, sizeof status_text), 7);
    EXPECT_EQ(0, std::memcmp(status_text, "LINUX F", 7));
}

TEST_F(LinuxSimMount, SmsPagingWriteIsInPlaceForTheNextRead) {
    std::vector<std::uint8_t> rom(8 * kBank);
    for (std::size_t i = 0; i < rom.size(); ++i) {
        rom[i] = static_cast<std::uint8_t>(i / kBank);  // each bank holds its number
    }
    test::SimDumperMount mount(KESTREL_SIM_PROGRAM, "sms", rom, label_, "LINUX FW 3");
    ASSERT_TRUE(mount.mounted());
    const char letter = letter_labelled(label_);
    ASSERT_NE(letter, 0) << "no drive labelled " << label_;
    ASSERT_EQ(find_device(static_cast<std::uint8_t>(letter)), 1);

    std::vector<std::uint8_t> window(kBank);
    for (int bank : {5, 7, 1, 5}) {
        SCOPED_TRACE(bank);
        ASSERT_EQ(write_cart_byte(0xFFFF, bank), static_cast<int>(kBlockSize));
        ASSERT_EQ(read_rom8(0x8000, window.data(), kBank), 1);
        EXPECT_TRUE(std::all_of(window.begin(), window.end(),
                                [bank](std::uint8_t b) { return b == bank; }));
    }
}

// Whether entries list a kestrel-sim mount at mount_point.
bool lists_dumper_at(const std::vector<MountEntry>& entries, const std::string& mount_point) {
    return std::any_of(entries.begin(), entries.end(), [&](const MountEntry& entry) {
        return entry.target == mount_point && entry.fstype == kSimulatedDumperFsType;
    });
}

TEST_F(LinuxSimMount, KernelTableTellsOfTheMountAndTheUnmount) {
    KernelMountTable table;
    table.read();
    auto mount = std::make_unique<test::SimDumperMount>(
        KESTREL_SIM_PROGRAM, "md", test::pattern_bytes(64 * 1024, 4), label_, "LINUX FW 4");
    ASSERT_TRUE(mount->mounted());
    const std::string mount_point = mount->mount_point();

    EXPECT_TRUE(table.changed());
    EXPECT_TRUE(lists_dumper_at(table.read(), mount_point));
    mount.reset();
    EXPECT_TRUE(table.changed());
    EXPECT_FALSE(lists_dumper_at(table.read(), mount_point));
}

TEST_F(LinuxSimMount, SystemsDrivesFollowTheMountsBetweenSearches) {
    ASSERT_EQ(letter_labelled(label_), 0);  // the drives are worked out once before the mount
    auto mount = std::make_unique<test::SimDumperMount>(
        KESTREL_SIM_PROGRAM, "md", test::pattern_bytes(64 * 1024, 5), label_, "LINUX FW 5");
    ASSERT_TRUE(mount->mounted());
    const char letter = letter_labelled(label_);
    ASSERT_NE(letter, 0) << "the dumper mounted after a search is not found";
    ASSERT_EQ(find_device(static_cast<std::uint8_t>(letter)), 1);

    mount.reset();
    EXPECT_EQ(letter_labelled(label_), 0);
}

}  // namespace
}  // namespace kestrel
