// Which mounts stand for the drive letters: mount tables read through libmount, the choice
// of removable volumes, their order and labels, and drive paths on them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "device/linux_mount_table.h"
#include "device/linux_udev_facts.h"
#include "device/linux_volumes.h"
#include "tests/device/linux_test_support.h"

namespace kestrel {
namespace {

using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::Field;
using ::testing::IsEmpty;

const std::string kDesktopTable = std::string(KESTREL_LINUX_FIXTURES) + "/desktop.mountinfo";

// A desktop with two sticks plugged in, an internal disk and the simulated dumper.
test::FakeDeviceFacts desktop_facts() {
    test::FakeDeviceFacts facts;
    // The simulated dumper has no entry here. The fake facts call it fixed and unlabelled, so it
    // has to be chosen by something other than hot-plugging.
    facts.devices = {
        {"/dev/sda1", {false, "EFI"}},    {"/dev/sda2", {false, "system"}},
        {"/dev/sda3", {false, "data"}},   {"/dev/loop0", {false, ""}},
        {"/dev/sdb1", {true, "KESTREL"}}, {"/dev/sdc1", {true, "CAMERA CARD"}},
    };
    return facts;
}

// Keeps the order of volumes, so that comparing the result checks the sorting as well as the
// choice.
std::vector<std::string> mount_points(const std::vector<RemovableVolume>& volumes) {
    std::vector<std::string> points;
    for (const RemovableVolume& volume : volumes) {
        points.push_back(volume.mount_point);
    }
    return points;
}

// Returns the first entry mounted at target, or null when there is none. The pointer reaches into
// entries, so the vector has to outlive it unchanged; callers keep the table in a local variable
// for this reason.
const MountEntry* entry_at(const std::vector<MountEntry>& entries, const std::string& target) {
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [&](const MountEntry& e) { return e.target == target; });
    return found == entries.end() ? nullptr : &*found;
}

TEST(MountTable, ReadsTheFieldsOfEachMount) {
    const std::vector<MountEntry> entries = read_mount_table(kDesktopTable.c_str());
    ASSERT_EQ(entries.size(), 19u);  // every line of the table

    const MountEntry* camera = entry_at(entries, "/media/user/CAMERA CARD");  // "\040" decoded
    // An assertion that ends the test, because the lines below read through the pointer.
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->source, "/dev/sdc1");
    EXPECT_EQ(camera->fstype, "exfat");
    EXPECT_EQ(camera->root, "/");
    // Linux gives each SCSI disk 16 minor numbers, so the first partition of the third disk is 2 *
    // 16 + 1 = 33.
    EXPECT_EQ(camera->devno, makedev(8, 33));
    EXPECT_FALSE(camera->virtual_fs);

    const MountEntry* sim = entry_at(entries, "/run/user/1000/kestrel-sim");
    ASSERT_NE(sim, nullptr);
    // The source field of this mount holds the text that the volume tests expect as the dumper's
    // label.
    EXPECT_EQ(sim->source, "KESTREL SIM");
    EXPECT_EQ(sim->fstype, "fuse.kestrel-sim");

    const MountEntry* bind = entry_at(entries, "/srv/backup");
    ASSERT_NE(bind, nullptr);
    // A root other than "/" tells that only a folder of the file system is mounted here, as a bind
    // mount does. Such entries are not offered as drives.
    EXPECT_EQ(bind->root, "/backup");
}

TEST(MountTable, MarksPseudoAndNetworkFileSystems) {
    const std::vector<MountEntry> entries = read_mount_table(kDesktopTable.c_str());
    const struct {
        const char* target;
        bool virtual_fs;
    } cases[] = {
        {"/proc", true},          {"/sys", true},
        {"/sys/fs/cgroup", true}, {"/dev/pts", true},
        {"/mnt/archive", true},   {"/", false},
        {"/boot/efi", false},     {"/media/user/KESTREL", false},
    };
    for (const auto& c : cases) {
        const MountEntry* entry = entry_at(entries, c.target);
        ASSERT_NE(entry, nullptr) << c.target;
        EXPECT_EQ(entry->virtual_fs, c.virtual_fs) << c.target;
    }
}

TEST(MountTable, ReadsTheRunningSystemsTable) {
    const std::vector<MountEntry> entries = read_mount_table("/proc/self/mountinfo");
    // A process has something mounted at "/" on whatever machine runs the test, so this is the one
    // target that can be expected.
    EXPECT_NE(entry_at(entries, "/"), nullptr);
}

TEST(MountTable, MissingTableIsEmpty) {
    // A fresh folder is empty, which makes sure that the name below does not exist.
    test::TempFolder folder;
    EXPECT_THAT(read_mount_table((folder / "no-such-table").c_str()), IsEmpty());
}

TEST(RemovableVolumes, DesktopGetsItsSticksAndTheSimulatedDumperInMountPointOrder) {
    test::FakeDeviceFacts facts = desktop_facts();
    const std::vector<RemovableVolume> volumes =
        removable_volumes(read_mount_table(kDesktopTable.c_str()), facts);
    // Checks path and label in pairs. The order is that of the paths: "CAMERA CARD" before
    // "KESTREL", and "/media" before "/run". The dumper's label must come from its mount entry,
    // since the facts have none for it.
    EXPECT_THAT(
        volumes,
        ElementsAre(AllOf(Field(&RemovableVolume::mount_point, "/media/user/CAMERA CARD"),
                          Field(&RemovableVolume::label, "CAMERA CARD")),
                    AllOf(Field(&RemovableVolume::mount_point, "/media/user/KESTREL"),
                          Field(&RemovableVolume::label, "KESTREL")),
                    AllOf(Field(&RemovableVolume::mount_point, "/run/user/1000/kestrel-sim"),
                          Field(&RemovableVolume::label, "KESTREL SIM"))));
}

TEST(RemovableVolumes, OnlyBlockDeviceFileSystemsAtTheirRootAreCandidates) {
    // Even when every device were hot-pluggable, pseudo, network, overlay and other FUSE file
    // systems and the bind mount of a stick's folder stand for no drive.
    test::EverythingHotpluggable facts;
    const std::vector<RemovableVolume> volumes =
        removable_volumes(read_mount_table(kDesktopTable.c_str()), facts);
    // Mounts such as "/" and "/boot/efi" appear here but not with the desktop's facts, so there it
    // is the hot-plug answer that keeps them out.
    EXPECT_THAT(
        mount_points(volumes),
        ElementsAre("/", "/boot/efi", "/home/user/data", "/media/user/CAMERA CARD",
                    "/media/user/KESTREL", "/run/user/1000/kestrel-sim", "/snap/core22/1122"));
}

TEST(RemovableVolumes, SimulatedDumperCountsWithoutAnyHotpluggableDevice) {
    test::FakeDeviceFacts facts;  // nothing is removable
    const std::vector<RemovableVolume> volumes =
        removable_volumes(read_mount_table(kDesktopTable.c_str()), facts);
    EXPECT_THAT(mount_points(volumes), ElementsAre("/run/user/1000/kestrel-sim"));
}

TEST(RemovableVolumes, AtMostTwentyThreeOfThemTheFirstByMountPoint) {
    // Thirty sticks, listed in mount order that differs from path order.
    std::vector<int> order(30);
    for (int i = 0; i < 30; ++i) {
        order[i] = i;
    }
    // The fixed seed repeats the same order on each run with the same standard library, so a
    // failure can be reproduced.
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    std::string table;
    test::FakeDeviceFacts facts;
    for (int i : order) {
        // Two digits make text order agree with number order: "stick02" sorts before "stick10",
        // while "stick2" would sort after it.
        const std::string name = (i < 10 ? "stick0" : "stick") + std::to_string(i);
        table += test::mountinfo_line(100 + i, "/media/u/" + name, "vfat", "/dev/" + name);
        facts.devices["/dev/" + name] = {true, name};
    }
    test::TempFolder folder;
    test::write_text(folder / "table", table);

    const std::vector<RemovableVolume> volumes =
        removable_volumes(read_mount_table((folder / "table").c_str()), facts);
    // The letters D to Z make 23 places, so stick00 to stick22 remain and stick23 to stick29 are
    // dropped, wherever their lines stood in the shuffled table.
    ASSERT_EQ(volumes.size(), kMaxVolumes);
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        const std::string name = (i < 10 ? "stick0" : "stick") + std::to_string(i);
        EXPECT_EQ(volumes[i].mount_point, "/media/u/" + name);
        EXPECT_EQ(volumes[i].label, name);
    }
}

TEST(RemovableVolumes, OnlyTheTopMountOnAMountPointCounts) {
    const std::string stick = test::mountinfo_line(40, "/media/u/STICK", "vfat", "/dev/sdb1");
    // Linux gives major number 0 to file systems without a block device, such as tmpfs. This mount
    // can therefore hide the stick but never be a drive itself.
    const std::string cover = test::mountinfo_line(41, "/media/u/STICK", "tmpfs", "tmpfs", "0:60");
    const struct {
        const char* name;
        std::string table;
        std::vector<std::string> expected;
    } cases[] = {
        {"stick hidden by a later mount", stick + cover, {}},
        {"stick mounted over something else", cover + stick, {"/media/u/STICK"}},
    };
    // The later line of the table wins, not the higher id: in the second case the cover has id 41
    // and comes first, and the stick with id 40 still counts.
    for (const auto& c : cases) {
        test::TempFolder folder;
        test::write_text(folder / "table", c.table);
        test::FakeDeviceFacts facts;
        facts.devices["/dev/sdb1"] = {true, "STICK"};
        EXPECT_EQ(
            mount_points(removable_volumes(read_mount_table((folder / "table").c_str()), facts)),
            c.expected)
            << c.name;
    }
}

TEST(RemovableVolumes, LettersStartAtDAndEndWithTheVolumes) {
    // Filled to the limit, so that the last letter has a volume too. The checks below compare
    // addresses: the function must return a pointer into this vector, not to a copy.
    std::vector<RemovableVolume> volumes(kMaxVolumes);
    for (std::size_t i = 0; i < volumes.size(); ++i) {
        volumes[i].mount_point = "/m/" + std::to_string(i);
    }
    EXPECT_EQ(volume_for_letter(volumes, 'C'), nullptr);
    EXPECT_EQ(volume_for_letter(volumes, 'D'), &volumes[0]);
    // 'Z' - 'D' is 22, the last index of a full list.
    EXPECT_EQ(volume_for_letter(volumes, 'Z'), &volumes[22]);
    EXPECT_EQ(volume_for_letter(volumes, 'd'), nullptr);  // callers hand upper case
    // Zero is what drive_letter_of gives for a path without a drive, so that result can be passed
    // on unchecked.
    EXPECT_EQ(volume_for_letter(volumes, 0), nullptr);

    // Now only D and E have a volume. F would be index 2, one past the end, and has to give null.
    volumes.resize(2);
    EXPECT_EQ(volume_for_letter(volumes, 'E'), &volumes[1]);
    EXPECT_EQ(volume_for_letter(volumes, 'F'), nullptr);
}

TEST(DrivePaths, LetterOfARootOrPath) {
    // A drive path is one letter and a colon, followed by the end or by a slash of either kind. A
    // lower-case letter comes back in upper case, the form volume_for_letter expects. "E:x" has no
    // slash after the colon and so names no drive here, just like an empty or null path.
    const struct {
        const char* path;
        char letter;
    } cases[] = {
        {"E:\\CMD.CMD", 'E'},
        {"E:", 'E'},
        {"e:\\DUMP.ROM", 'E'},
        {"Z:/x", 'Z'},
        {"/tmp/x.md", 0},
        {"rom.md", 0},
        {"E", 0},
        {"EE:\\x", 0},
        {"E:x", 0},
        {"1:\\x", 0},
        {"", 0},
        {nullptr, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(drive_letter_of(c.path), c.letter) << (c.path ? c.path : "(null)");
    }
}

TEST(DrivePaths, FileUnderTheMountPoint) {
    // The letter and colon are dropped, backslashes become slashes, and exactly one slash joins
    // the two parts. A mount point that already ends in a slash must not get a second one: "/"
    // with "E:\CMD.CMD" gives "/CMD.CMD". A bare "E:" gives the mount point with a slash at its
    // end.
    const struct {
        const char* mount_point;
        const char* drive_path;
        const char* expected;
    } cases[] = {
        {"/media/u/KESTREL", "E:\\CMD.CMD", "/media/u/KESTREL/CMD.CMD"},
        {"/media/u/KESTREL/", "E:\\K-DRIVER.DMP", "/media/u/KESTREL/K-DRIVER.DMP"},
        {"/media/u/KESTREL", "E:\\roms\\a.md", "/media/u/KESTREL/roms/a.md"},
        {"/media/u/KESTREL", "E:/DUMP.ROM", "/media/u/KESTREL/DUMP.ROM"},
        {"/media/u/KESTREL", "E:", "/media/u/KESTREL/"},
        {"/", "E:\\CMD.CMD", "/CMD.CMD"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(path_on_volume({c.mount_point, ""}, c.drive_path), c.expected)
            << c.mount_point << " " << c.drive_path;
    }
}

TEST(UdevLabels, EscapesDecodeToTheirBytes) {
    // In these literals "\\x20" is the four characters that udev writes for byte 0x20, a space.
    // Decoding goes byte by byte, so \xc3\xa9 becomes the two UTF-8 bytes of one letter. An escape
    // without two hex digits stays as it is; the "cut" cases end inside one, where a decoder must
    // not read past the end.
    const struct {
        const char* encoded;
        const char* decoded;
    } cases[] = {
        {"KESTREL", "KESTREL"},
        {"CAMERA\\x20CARD", "CAMERA CARD"},
        {"caf\\xc3\\xa9", "caf\xc3\xa9"},
        {"A\\x2fB", "A/B"},
        {"back\\x5cslash", "back\\slash"},
        {"bad\\xZZ", "bad\\xZZ"},
        {"cut\\x2", "cut\\x2"},
        {"cut\\x", "cut\\x"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(decode_udev_escapes(c.encoded), c.decoded) << c.encoded;
    }
}

TEST(UdevFacts, MountsWithoutABlockDeviceAreFixedAndUnlabelled) {
    MountEntry tmpfs;
    tmpfs.target = "/run";
    tmpfs.source = "tmpfs";
    tmpfs.fstype = "tmpfs";
    // With major number 0 there is no block device to look up, and the real udev facts must then
    // answer with false and an empty label.
    tmpfs.devno = makedev(0, 24);
    UdevDeviceFacts facts;
    EXPECT_FALSE(facts.is_hotpluggable(tmpfs));
    EXPECT_EQ(facts.label(tmpfs), "");
}

}  // namespace
}  // namespace kestrel
