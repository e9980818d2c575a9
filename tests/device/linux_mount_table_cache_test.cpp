// The Linux platform works out its drives once and again only when the mount table changed:
// a mount table file taken as changed by its bytes, and the platform asking the table and
// the device facts only after a change, from several threads at once.

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "device/linux_mount_table_source.h"
#include "device/platform_linux.h"
#include "tests/device/linux_test_support.h"

namespace kestrel {
namespace {

constexpr std::uint32_t kDriveD = 1u << ('D' - 'A');
constexpr std::uint32_t kDriveE = 1u << ('E' - 'A');

// A mount table file whose reads are counted.
class CountedMountTable : public MountTableSource {
  public:
    explicit CountedMountTable(std::string path, std::atomic<int>* reads)
        : file_(std::move(path)), reads_(reads) {}
    bool changed() override { return file_.changed(); }
    std::vector<MountEntry> read() override {
        ++*reads_;
        return file_.read();
    }

  private:
    MountTableFile file_;
    std::atomic<int>* reads_;
};

// Device facts whose questions are counted.
class CountedFacts : public test::FakeDeviceFacts {
  public:
    bool is_hotpluggable(const MountEntry& mount) override {
        ++questions;
        return FakeDeviceFacts::is_hotpluggable(mount);
    }
    std::string label(const MountEntry& mount) override {
        ++questions;
        return FakeDeviceFacts::label(mount);
    }
    std::atomic<int> questions{0};
};

class MountTableCache : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder_.ok());
        for (const char* name : {"a-stick", "b-dumper"}) {
            std::filesystem::create_directory(folder_ / name);
        }
        facts_.devices = {
            {"/dev/sdb1", {true, "STICK"}},
            {"/dev/sdc1", {true, "KESTREL"}},
            {"/dev/sdd1", {true, "OTHER"}},
        };
        write_table("/dev/sdb1", "/dev/sdc1");
    }

    std::string table_path() const { return folder_ / "mountinfo"; }

    // The stick's folder on D: mounted from stick, the dumper's on E: from dumper. The new
    // table replaces the old one whole, as the kernel's table never shows half a change.
    void write_table(const std::string& stick, const std::string& dumper) {
        const std::string next = table_path() + ".next";
        test::write_text(next, test::mountinfo_line(40, folder_ / "a-stick", "vfat", stick) +
                                   test::mountinfo_line(41, folder_ / "b-dumper", "vfat", dumper));
        std::filesystem::rename(next, table_path());
    }

    std::string label_of(const char* root) {
        char label[256] = {};
        return platform_.volume_label(root, label) ? label : "(none)";
    }

    test::TempFolder folder_;
    CountedFacts facts_;
    std::atomic<int> reads_{0};
    LinuxPlatform platform_{std::make_unique<CountedMountTable>(table_path(), &reads_), facts_};
};

TEST(MountTableFile, ChangedUntilReadThenWhenItsBytesDiffer) {
    test::TempFolder folder;
    ASSERT_TRUE(folder.ok());
    const std::string path = folder / "mountinfo";
    const std::string stick = test::mountinfo_line(40, "/media/stick", "vfat", "/dev/sdb1");
    test::write_text(path, stick);

    MountTableFile table(path);
    EXPECT_TRUE(table.changed());
    EXPECT_TRUE(table.changed());  // asking is not reading
    ASSERT_EQ(table.read().size(), 1u);
    EXPECT_FALSE(table.changed());

    // Same length, same file, most likely the same timestamp: only the bytes tell.
    test::write_text(path, test::mountinfo_line(40, "/media/stick", "vfat", "/dev/sdc1"));
    EXPECT_TRUE(table.changed());
    const std::vector<MountEntry> entries = table.read();
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].source, "/dev/sdc1");
    EXPECT_FALSE(table.changed());

    std::filesystem::remove(path);
    EXPECT_TRUE(table.changed());
    EXPECT_TRUE(table.read().empty());
    EXPECT_FALSE(table.changed());  // still gone
    test::write_text(path, stick);
    EXPECT_TRUE(table.changed());
}

TEST_F(MountTableCache, UnchangedTableIsReadOnceForEveryQuery) {
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(platform_.present_drives(), kDriveD | kDriveE);
        EXPECT_TRUE(platform_.is_removable("E:"));
        EXPECT_EQ(label_of("E:"), "KESTREL");
        const FileHandle file = platform_.create_write("E:\\CMD.CMD");
        ASSERT_NE(file, kInvalidFile);
        platform_.close(file);
    }
    EXPECT_EQ(reads_, 1);
    EXPECT_EQ(facts_.questions, 4);  // hot-plug and label of each of the two mounts
}

TEST_F(MountTableCache, ChangeIsSeenByTheNextQuery) {
    EXPECT_EQ(label_of("E:"), "KESTREL");
    const int questions_before = facts_.questions;

    write_table("/dev/sdb1", "/dev/sdd1");  // another device on the dumper's folder
    EXPECT_EQ(label_of("E:"), "OTHER");
    EXPECT_EQ(label_of("D:"), "STICK");
    EXPECT_EQ(reads_, 2);
    EXPECT_GT(facts_.questions, questions_before);

    test::write_text(table_path(),
                     test::mountinfo_line(40, folder_ / "a-stick", "vfat", "/dev/sdb1"));
    EXPECT_EQ(platform_.present_drives(), kDriveD);
    EXPECT_EQ(platform_.create_write("E:\\CMD.CMD"), kInvalidFile);  // unplugged
    EXPECT_EQ(reads_, 3);
}

TEST_F(MountTableCache, ThreadsAskWhileTheTableChanges) {
    // Each answer is one of the two tables, never a mix or a torn label.
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> askers;
    for (int i = 0; i < 3; ++i) {
        askers.emplace_back([&] {
            while (!stop) {
                char label[256] = {};
                if (!platform_.volume_label("E:", label)) {
                    ++wrong;
                    continue;
                }
                const std::string text(label);
                if (text != "KESTREL" && text != "OTHER") {
                    ++wrong;
                }
            }
        });
    }
    for (int i = 0; i < 50; ++i) {
        write_table("/dev/sdb1", i % 2 ? "/dev/sdc1" : "/dev/sdd1");
        std::this_thread::yield();
    }
    write_table("/dev/sdb1", "/dev/sdd1");
    stop = true;
    for (std::thread& asker : askers) {
        asker.join();
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_EQ(label_of("E:"), "OTHER");  // the last table wins
}

}  // namespace
}  // namespace kestrel
