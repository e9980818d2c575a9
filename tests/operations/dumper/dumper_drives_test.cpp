// Listing the dumper drives: every drive from D that answers like a dumper, with its own
// label and firmware id, and the device link left on the first one found.

#include "operations/dumper/dumper_drives.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "device/device_link.h"
#include "device/platform.h"
#include "operations/identify/identify.h"
#include "sim/sim_dumper.h"
#include "sim/sim_platform.h"
#include "tests/sim/installed_sim_platform.h"

namespace kestrel::test {
namespace {

std::unique_ptr<sim::SimDumper> dumper(const std::string& label, char firmware_tag) {
    const std::array<std::uint8_t, 16> firmware = {'F', 'W', ' ',
                                                   static_cast<std::uint8_t>(firmware_tag)};
    return std::make_unique<sim::SimDumper>(
        sim::Console::MD, std::vector<std::uint8_t>(128 * 1024, 0x5a), label, firmware);
}

// A simulated machine installed as the platform for one test, with a clean link.
class DumperDrivesTest : public ::testing::Test {
  protected:
    sim::testing::InstalledSimPlatform platform_;
};

TEST_F(DumperDrivesTest, NoneFoundForgetsTheRememberedDrive) {
    platform_.add_other_drive('C', false, "SYSTEM");
    platform_.add_other_drive('E', true, "USB STICK");
    device_link.drive_letter = 'E';
    EXPECT_TRUE(list_dumper_drives().empty());
    EXPECT_EQ(device_link.drive_letter, 0);
}

TEST_F(DumperDrivesTest, ListsEachDumperFromDOnAndStaysOnTheFirst) {
    auto below_d = dumper("ON B", 'B');
    auto first = dumper("FIRST", '1');
    auto second = dumper("SECOND", '2');
    platform_.attach('B', below_d.get());
    platform_.add_other_drive('D', false, "FIXED");
    platform_.add_other_drive('E', true, "USB STICK");
    platform_.attach('G', first.get());
    platform_.add_other_drive('H', true, "CARD");
    platform_.attach('Z', second.get());

    const std::vector<DumperDrive> drives = list_dumper_drives();
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(drives[0].letter, 'G');
    EXPECT_EQ(drives[0].label, "FIRST");
    EXPECT_EQ(drives[0].firmware_id, "FW 1");
    EXPECT_EQ(drives[0].mount_point, "");  // the simulated drives are letters only
    EXPECT_EQ(drives[1].letter, 'Z');
    EXPECT_EQ(drives[1].label, "SECOND");
    EXPECT_EQ(drives[1].firmware_id, "FW 2");

    // The next operation goes straight to the first dumper without scanning.
    EXPECT_EQ(device_link.drive_letter, 'G');
    platform_.clear_probed();
    const Identification found = identify_cartridge(Console::MD, [](const Event&) {});
    EXPECT_TRUE(found.device_found);
    EXPECT_EQ(platform_.probed(), std::vector<char>{'G'});
}

}  // namespace
}  // namespace kestrel::test
