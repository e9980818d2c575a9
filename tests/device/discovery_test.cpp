/*
 * Checks how find_device and probe_drive choose a drive, against an in-memory platform that
 * records which letters were asked for their type and label. A test fills the fake's drives and
 * files, runs a search, then compares the result with those records and with the global
 * device_link, where the letter, label and firmware id stay from one call to the next. Passing 0
 * scans the drives, while passing a letter tries that drive alone. The fixture's base resets the
 * shared state between tests, and ScanOrder also resets it between its cases. The last two tests
 * cover the installed platform and the device lock.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <thread>

#include "device/device_link.h"
#include "device/platform.h"
#include "tests/device/fake_platform.h"

namespace kestrel {
namespace {

using test::FakePlatformTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

enum class Drive { Dumper, EmptyRemovable, Fixed };

class DiscoveryTest : public FakePlatformTest {
  protected:
    // A dumper whose label is "DUMPER-<letter>" and firmware id "ID-<letter>".
    void add_dumper(char letter) {
        // The ROM image can stay empty because a probe reads only the status file.
        fake.add_dumper(letter, std::string("DUMPER-") + letter,
                        test::status_file_with_id(std::string("ID-") + letter), {});
    }

    // The two kinds that are not dumpers get a drive entry but no files, so a probe that reaches
    // the status file cannot open it.
    void add_drives(const std::map<char, Drive>& drives) {
        for (const auto& [letter, kind] : drives) {
            if (kind == Drive::Dumper) {
                add_dumper(letter);
            } else {
                fake.drives[letter] = {kind == Drive::EmptyRemovable, "OTHER"};
            }
        }
    }

    // Stops at 16 bytes, since an id that fills them all has no terminating zero.
    static std::string firmware_text() {
        return std::string(reinterpret_cast<const char*>(device_link.firmware_id),
                           strnlen(reinterpret_cast<const char*>(device_link.firmware_id), 16));
    }
};

TEST_F(DiscoveryTest, ScanOrder) {
    struct Case {
        const char* name;
        std::map<char, Drive> drives;
        int result;
        // Letters in the order their drive type was asked for, whether or not the probe succeeded.
        std::string probed;
        char letter;  // drive_letter afterwards
    };
    // In the first case C is present but lies below the scan's start. D is removable but has no
    // status file, so the scan goes on to E, which answers: probed is "DE" and the result 1.
    const std::vector<Case> cases = {
        {"a failing D, then the device on E",
         {{'C', Drive::Fixed}, {'D', Drive::EmptyRemovable}, {'E', Drive::Dumper}},
         1,
         "DE",
         'E'},
        {"A to C are never probed",
         {{'A', Drive::Dumper}, {'B', Drive::Dumper}, {'C', Drive::Dumper}},
         0,
         "",
         0},
        {"absent letters are skipped and the first device wins",
         {{'D', Drive::Fixed}, {'G', Drive::Dumper}, {'H', Drive::Dumper}},
         1,
         "DG",
         'G'},
        {"Z is the last letter probed", {{'C', Drive::Dumper}, {'Z', Drive::Dumper}}, 1, "Z", 'Z'},
        {"nothing found clears the letter",
         {{'D', Drive::EmptyRemovable}, {'E', Drive::Fixed}, {'Y', Drive::EmptyRemovable}},
         0,
         "DEY",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The assignment replaces the contents of the fake but not its address, so the pointer
        // installed in SetUp stays valid. Without it, drives and probe records of the previous
        // case would leak into this one.
        fake = test::FakePlatform{};
        device_link = DeviceLink{};
        add_drives(c.drives);

        EXPECT_EQ(find_device(0), c.result);
        EXPECT_EQ(std::string(fake.probed.begin(), fake.probed.end()), c.probed);
        EXPECT_EQ(device_link.drive_letter, c.letter);
        // After a failed scan only the letter has a fixed value here. The label may already have
        // been refreshed by a drive that failed later in its probe.
        if (c.result) {
            EXPECT_STREQ(device_link.volume_label, (std::string("DUMPER-") + c.letter).c_str());
            EXPECT_EQ(firmware_text(), std::string("ID-") + c.letter);
        }
    }
}

// The dumper sits on F while E is absent, so a fallback from the given letter to a scan would find
// it and break the first expectation.
TEST_F(DiscoveryTest, AGivenLetterProbesThatDriveAlone) {
    add_dumper('F');
    EXPECT_EQ(find_device('E'), 0);
    EXPECT_THAT(fake.probed, ElementsAre('E'));
    EXPECT_EQ(device_link.drive_letter, 0) << "a failed search forgets the letter";

    // The record grows across calls, so the E of the first search has to go before the second is
    // checked.
    fake.probed.clear();
    EXPECT_EQ(find_device('F'), 1);
    EXPECT_THAT(fake.probed, ElementsAre('F'));
}

TEST_F(DiscoveryTest, ADumperBackOnAnotherLetterIsFoundByTheNextSearch) {
    add_dumper('E');
    ASSERT_EQ(find_device(0), 1);
    // Only the drive entry goes. E's files stay in the fake, so the next search fails on the drive
    // check and not on a missing file.
    fake.drives.erase('E');
    add_dumper('G');

    // The jobs pass the remembered letter: the first search fails there, the next one scans.
    EXPECT_EQ(find_device(static_cast<std::uint8_t>(device_link.drive_letter)), 0);
    // The failed search reset the letter to 0, which turns the next call into a scan. E is no
    // longer present and is skipped, leaving G as the one letter probed.
    fake.probed.clear();
    EXPECT_EQ(find_device(static_cast<std::uint8_t>(device_link.drive_letter)), 1);
    EXPECT_THAT(fake.probed, ElementsAre('G'));
    EXPECT_EQ(device_link.drive_letter, 'G');
}

// The lower bound of D holds for scans only; a letter given by the caller is tried as it is.
TEST_F(DiscoveryTest, AGivenLetterBelowDIsProbed) {
    add_dumper('C');
    EXPECT_EQ(find_device('C'), 1);
    EXPECT_EQ(device_link.drive_letter, 'C');
}

TEST_F(DiscoveryTest, AFailedScanScansAgainNextTime) {
    fake.drives['D'] = {true, "STICK"};
    ASSERT_EQ(find_device(0), 0);
    ASSERT_EQ(device_link.drive_letter, 0);

    add_dumper('K');
    fake.probed.clear();
    // The jobs pass the remembered letter.
    EXPECT_EQ(find_device(static_cast<std::uint8_t>(device_link.drive_letter)), 1);
    // D is probed again although it failed a moment ago: a scan keeps no memory of drives that
    // were turned down.
    EXPECT_THAT(fake.probed, ElementsAre('D', 'K'));
    EXPECT_EQ(device_link.drive_letter, 'K');
}

// The id takes 16 bytes, fewer than the 1024 at which reads go straight to the caller, so the
// request is widened to 2048 bytes.
TEST_F(DiscoveryTest, ProbeReadsTheFirmwareIdThroughOneBounceRead) {
    add_dumper('E');
    EXPECT_EQ(probe_drive('E'), 1);
    ASSERT_EQ(fake.reads.size(), 1u);
    EXPECT_EQ(fake.reads[0].path, "E:\\K-DRIVER.DMP");
    EXPECT_EQ(fake.reads[0].position, 0x8000u);
    EXPECT_EQ(fake.reads[0].length, 2048u);
}

// The refused ids each differ from "KD-" in one place: "XD-" in the first byte, "KX-" in the
// second and "KD_" in the third.
TEST_F(DiscoveryTest, ExpectedIdMatchesOnTheFirstThreeBytes) {
    fake.add_dumper('E', "DUMPER", test::status_file_with_id("KD-2.10"), {});
    const std::vector<std::pair<std::string, int>> cases = {
        {"KD-2.10", 1}, {"KD-9.99", 1},  // differs only after the third byte
        {"KD-", 1},     {"XD-2.10", 0}, {"KX-2.10", 0}, {"KD_2.10", 0},
    };
    for (const auto& [expected, result] : cases) {
        SCOPED_TRACE(expected);
        std::uint8_t id[16] = {};
        std::memcpy(id, expected.data(), expected.size());
        EXPECT_EQ(find_device('E', id), result);
        EXPECT_EQ(find_device(0, id), result) << "a scan matches the same way";
    }
}

TEST_F(DiscoveryTest, NonRemovableDriveFailsBeforeItsLabelIsRead) {
    add_dumper('E');
    ASSERT_EQ(probe_drive('E'), 1);
    fake.add_dumper('F', "FIXED", test::status_file_with_id("ID-F"), {});
    // F has a valid status file, which leaves the cleared flag as the only reason for the probe to
    // fail.
    fake.drives['F'].removable = false;
    fake.labels_read.clear();

    EXPECT_EQ(probe_drive('F'), 0);
    EXPECT_THAT(fake.labels_read, IsEmpty());
    // The letter is stored before the drive type is checked, so it names F while label and id
    // still describe E. Clearing the letter after a failure is left to find_device.
    EXPECT_EQ(device_link.drive_letter, 'F');
    EXPECT_STREQ(device_link.volume_label, "DUMPER-E");
    EXPECT_EQ(firmware_text(), "ID-E");
}

TEST_F(DiscoveryTest, UnreadableStatusFailsAfterTheLabelWasRefreshed) {
    struct Case {
        const char* name;
        bool status_file;
        bool reads_fail;
    };
    for (const Case& c : {Case{"no status file", false, false}, Case{"reads fail", true, true}}) {
        SCOPED_TRACE(c.name);
        // Also switches fail_reads off again. device_link needs no reset, because the probe of E
        // rewrites its label and id.
        fake = test::FakePlatform{};
        add_dumper('E');
        ASSERT_EQ(probe_drive('E'), 1);
        fake.drives['G'] = {true, "NEW-LABEL"};
        if (c.status_file) {
            fake.files["G:\\K-DRIVER.DMP"] = test::status_file_with_id("ID-G");
        }
        // Set only after E was probed, since the switch makes every read fail, E's included.
        fake.fail_reads = c.reads_fail;

        EXPECT_EQ(probe_drive('G'), 0);
        EXPECT_STREQ(device_link.volume_label, "NEW-LABEL");
        EXPECT_EQ(firmware_text(), "ID-E");
    }
}

TEST_F(DiscoveryTest, InstalledPlatformAndTheSystemsOwn) {
    EXPECT_EQ(&platform(), &fake);
    set_platform(nullptr);
    EXPECT_EQ(&platform(), &system_platform());
    set_platform(&fake);
    EXPECT_EQ(&platform(), &fake);
}

// The attempt needs a second thread because calling try_lock on a std::mutex the same thread
// already holds is undefined.
TEST(DeviceLock, HoldsOffOtherThreads) {
    std::lock_guard<std::mutex> held(device_lock());
    bool other_got_it = true;
    std::thread other([&] {
        other_got_it = device_lock().try_lock();
        // A mutex must be released by the thread that locked it, so this cannot wait until after
        // the join.
        if (other_got_it) {
            device_lock().unlock();
        }
    });
    // Joining first makes the other thread's write to the flag visible here and keeps the read
    // free of a race.
    other.join();
    EXPECT_FALSE(other_got_it);
}

}  // namespace
}  // namespace kestrel
