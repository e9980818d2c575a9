// kestrel-sim on a real mount: what the system sees, reads that always show the
// cartridge's current state, faults, stopping, and refusing bad arguments.

#include <dirent.h>
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/sim_mount.h"
#include "tests/sim/sim_fixtures.h"

namespace kestrel::e2e {
namespace {

using ::testing::HasSubstr;

constexpr std::size_t kBank = 0x4000;

// An SMS ROM of `banks` banks, each filled with its own number.
std::vector<std::uint8_t> numbered_banks(std::size_t banks) {
    std::vector<std::uint8_t> rom(banks * kBank);
    for (std::size_t i = 0; i < rom.size(); ++i) {
        rom[i] = static_cast<std::uint8_t>(i / kBank);
    }
    return rom;
}

struct AlignedFree {
    void operator()(void* p) const { std::free(p); }
};

// Reads `length` bytes at `offset` the way the client does: O_DIRECT, aligned buffer.
// Returns the bytes, or sets `error` to errno when the open or read fails.
std::vector<std::uint8_t> direct_read(const std::string& path, off_t offset, std::size_t length,
                                      int* error = nullptr) {
    // aligned_alloc takes only whole multiples of the alignment as the size.
    constexpr std::size_t kAlignment = 4096;
    const std::size_t capacity =
        std::max<std::size_t>(kAlignment, (length + kAlignment - 1) / kAlignment * kAlignment);
    std::unique_ptr<std::uint8_t, AlignedFree> buffer(
        static_cast<std::uint8_t*>(std::aligned_alloc(kAlignment, capacity)));
    if (!buffer) {
        if (error)
            *error = ENOMEM;
        return {};
    }
    int fd = open(path.c_str(), O_RDONLY | O_DIRECT);
    if (fd < 0) {
        if (error)
            *error = errno;
        return {};
    }
    ssize_t got = pread(fd, buffer.get(), length, offset);
    int read_error = errno;
    close(fd);
    if (got < 0) {
        if (error)
            *error = read_error;
        return {};
    }
    if (error)
        *error = 0;
    return std::vector<std::uint8_t>(buffer.get(), buffer.get() + got);
}

// Writes "CMD.CMD" the way the client does: create or truncate, one write, sync, close.
// Returns 0 or the errno of the step that failed.
int write_commands(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) {
        return errno;
    }
    int error = 0;
    if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()) ||
        fsync(fd) != 0) {
        error = errno;
    }
    close(fd);
    return error;
}

// One byte read the ordinary way, through the system's file cache where it has one.
int buffered_byte(const std::string& path, std::streamoff offset) {
    std::ifstream in(path, std::ios::binary);
    in.seekg(offset);
    return in.get();
}

// The cartridge bytes of an SMS view read: every odd byte.
std::set<std::uint8_t> cartridge_values(const std::vector<std::uint8_t>& view) {
    std::set<std::uint8_t> values;
    for (std::size_t i = 1; i < view.size(); i += 2) {
        values.insert(view[i]);
    }
    return values;
}

class KestrelSimMountTest : public ::testing::Test {
  protected:
    // Other test programs' mounts would show up in the mount table these tests read.
    static void SetUpTestSuite() { use_private_mounts(); }

    void SetUp() override {
        if (auto reason = fuse_unavailable_reason()) {
            GTEST_SKIP() << *reason;
        }
    }
};

TEST_F(KestrelSimMountTest, SystemSeesTheTypeTheLabelAndThreeFiles) {
    SimMount mount("md", std::vector<std::uint8_t>(128 * 1024, 7), "E2E, MOUNT 1");
    ASSERT_TRUE(mount.mounted()) << mount.error();

    std::optional<MountEntry> entry = find_mount(mount.mount_point());
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->fstype, "fuse.kestrel-sim");
    EXPECT_EQ(entry->source, "E2E, MOUNT 1");

    std::set<std::string> names;
    DIR* dir = opendir(mount.mount_point().c_str());
    ASSERT_NE(dir, nullptr);
    while (const dirent* e = readdir(dir)) {
        names.insert(e->d_name);
    }
    closedir(dir);
    EXPECT_EQ(names, (std::set<std::string>{".", "..", "CMD.CMD", "DUMP.ROM", "K-DRIVER.DMP"}));

    struct stat st {};
    ASSERT_EQ(stat(mount.device_file("K-DRIVER.DMP").c_str(), &st), 0);
    EXPECT_GE(st.st_size, 0x8000 + 2048);
    EXPECT_EQ(stat(mount.device_file("OTHER.BIN").c_str(), &st), -1);
}

TEST_F(KestrelSimMountTest, DirectReadsServeTheCartridgeAndTheFirmwareId) {
    std::vector<std::uint8_t> rom = sim::testing::patterned_rom(512 * 1024);
    SimMount mount("md", rom, "E2E MOUNT 2", {"--firmware", "E2E FW 9"});
    ASSERT_TRUE(mount.mounted()) << mount.error();

    EXPECT_EQ(direct_read(mount.device_file("DUMP.ROM"), 0, rom.size()), rom);
    std::vector<std::uint8_t> piece = direct_read(mount.device_file("DUMP.ROM"), 0x20000, 0x20000);
    EXPECT_TRUE(std::equal(piece.begin(), piece.end(), rom.begin() + 0x20000));
    // The 2048-byte read at 0x8000 that finds the firmware id.
    std::vector<std::uint8_t> status = direct_read(mount.device_file("K-DRIVER.DMP"), 0x8000, 2048);
    ASSERT_EQ(status.size(), 2048u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(status.data())), "E2E FW 9");
}

TEST_F(KestrelSimMountTest, ReadAfterACommandSeesTheNewBankAndTheCommandIsLogged) {
    TempFolder logs;
    std::string log_path = logs.file("commands.log");
    SimMount logged("sms", numbered_banks(8), "E2E MOUNT 3", {"--log-commands", log_path});
    ASSERT_TRUE(logged.mounted()) << logged.error();
    const std::string rom_file = logged.device_file("DUMP.ROM");

    // Window 0x4000 of the 8-bit view lies at offset 0x8000 of the file.
    EXPECT_EQ(cartridge_values(direct_read(rom_file, 0x8000, 2 * kBank)),
              std::set<std::uint8_t>{1});
    EXPECT_EQ(buffered_byte(rom_file, 0x8001), 1);
    ASSERT_EQ(write_commands(logged.device_file("CMD.CMD"),
                             sim::testing::command_block(0x0613, 2 * 0xFFFF, 5)),
              0);
    EXPECT_EQ(cartridge_values(direct_read(rom_file, 0x8000, 2 * kBank)),
              std::set<std::uint8_t>{5});
    // A plain read, through the page cache if there were one, sees the new bank too.
    EXPECT_EQ(buffered_byte(rom_file, 0x8001), 5);

    std::ifstream log(log_path);
    std::string line;
    ASSERT_TRUE(std::getline(log, line));
    EXPECT_EQ(line, "0613 0001fffe 0005");
    EXPECT_FALSE(std::getline(log, line));
}

TEST_F(KestrelSimMountTest, ACartridgePulledOutFailsLaterReads) {
    SimMount mount("md", std::vector<std::uint8_t>(256 * 1024, 1), "E2E MOUNT 4",
                   {"--fail-reads-after", "2"});
    ASSERT_TRUE(mount.mounted()) << mount.error();
    int error = 0;
    for (off_t offset : {0, 0x20000}) {
        EXPECT_EQ(direct_read(mount.device_file("DUMP.ROM"), offset, 0x20000, &error).size(),
                  0x20000u);
        EXPECT_EQ(error, 0);
    }
    direct_read(mount.device_file("DUMP.ROM"), 0, 0x20000, &error);
    EXPECT_EQ(error, EIO);
    // The status file is not part of the cartridge and still reads.
    EXPECT_EQ(direct_read(mount.device_file("K-DRIVER.DMP"), 0x8000, 2048, &error).size(), 2048u);
}

TEST_F(KestrelSimMountTest, CommandsThatCannotBeWrittenFailTheWrite) {
    SimMount mount("sms", numbered_banks(8), "E2E MOUNT 5", {"--fail-commands"});
    ASSERT_TRUE(mount.mounted()) << mount.error();
    EXPECT_EQ(write_commands(mount.device_file("CMD.CMD"),
                             sim::testing::command_block(0x0613, 2 * 0xFFFF, 5)),
              EIO);
    EXPECT_EQ(cartridge_values(direct_read(mount.device_file("DUMP.ROM"), 0x8000, 2 * kBank)),
              std::set<std::uint8_t>{1});
}

TEST_F(KestrelSimMountTest, NoStatusFailsOnlyTheStatusRead) {
    SimMount mount("md", std::vector<std::uint8_t>(128 * 1024, 3), "E2E MOUNT 6", {"--no-status"});
    ASSERT_TRUE(mount.mounted()) << mount.error();
    int error = 0;
    direct_read(mount.device_file("K-DRIVER.DMP"), 0x8000, 2048, &error);
    EXPECT_EQ(error, EIO);
    EXPECT_EQ(direct_read(mount.device_file("DUMP.ROM"), 0, 2048, &error).size(), 2048u);
}

TEST_F(KestrelSimMountTest, OnlyTheCommandFileCanBeWritten) {
    SimMount mount("md", std::vector<std::uint8_t>(128 * 1024, 3), "E2E MOUNT 7");
    ASSERT_TRUE(mount.mounted()) << mount.error();
    for (const char* name : {"DUMP.ROM", "K-DRIVER.DMP", "NEW.BIN"}) {
        SCOPED_TRACE(name);
        int fd = open(mount.device_file(name).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        EXPECT_EQ(fd, -1);
        if (fd >= 0)
            close(fd);
    }
}

class KestrelSimStopTest : public KestrelSimMountTest, public ::testing::WithParamInterface<int> {};

TEST_P(KestrelSimStopTest, SignalUnmountsCleanly) {
    SimMount mount("md", std::vector<std::uint8_t>(128 * 1024, 3), "E2E STOP");
    ASSERT_TRUE(mount.mounted()) << mount.error();
    // The program ends by itself, having unmounted: stop() reports its own exit code.
    EXPECT_EQ(mount.stop(GetParam()), 0);
    EXPECT_FALSE(find_mount(mount.mount_point()));
}

INSTANTIATE_TEST_SUITE_P(Signals, KestrelSimStopTest, ::testing::Values(SIGINT, SIGTERM),
                         [](const auto& info) {
                             return info.param == SIGINT ? "SIGINT" : "SIGTERM";
                         });

TEST_F(KestrelSimMountTest, WithoutForegroundItReturnsOnceMounted) {
    TempFolder folder;
    std::string rom = folder.write_file("rom.bin", std::vector<std::uint8_t>(128 * 1024, 9));
    std::string mount_point = folder.file("dumper");
    ASSERT_EQ(mkdir(mount_point.c_str(), 0755), 0);

    SimRun run = run_kestrel_sim({"--console", "md", "--label", "E2E DAEMON", rom, mount_point});
    std::optional<MountEntry> entry = find_mount(mount_point);
    if (entry) {
        // The detached program ends by itself once unmounted.
        EXPECT_EQ(std::system(("fusermount3 -u " + mount_point).c_str()), 0);
    }
    EXPECT_EQ(run.exit_code, 0) << run.output;
    ASSERT_TRUE(entry) << run.output;
    EXPECT_EQ(entry->source, "E2E DAEMON");
    EXPECT_FALSE(find_mount(mount_point));
}

TEST_F(KestrelSimMountTest, BadArgumentsMountNothing) {
    TempFolder folder;
    std::string rom = folder.write_file("rom.bin", std::vector<std::uint8_t>(1024, 9));
    std::string too_big = folder.write_file("big.bin", {});
    ASSERT_EQ(truncate(too_big.c_str(), 4 * 1024 * 1024 + 1), 0);
    std::string mount_point = folder.file("dumper");
    ASSERT_EQ(mkdir(mount_point.c_str(), 0755), 0);
    std::string busy = folder.file("busy");
    ASSERT_EQ(mkdir(busy.c_str(), 0755), 0);
    folder.write_file("busy/file", {1});

    struct Case {
        std::vector<std::string> args;
        std::string target;
        const char* says;
    } cases[] = {
        {{"--console", "md", folder.file("missing.bin"), mount_point},
         mount_point,
         "cannot read ROM image"},
        {{"--console", "sms", too_big, mount_point}, mount_point, "holds at most"},
        {{"--console", "md", rom, busy}, busy, "is not empty"},
        {{"--console", "nes", rom, mount_point}, mount_point, "unknown console"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        SimRun run = run_kestrel_sim(c.args);
        EXPECT_NE(run.exit_code, 0);
        EXPECT_THAT(run.output, HasSubstr(c.says));
        bool mounted = find_mount(c.target).has_value();
        EXPECT_FALSE(mounted);
        if (mounted) {
            EXPECT_EQ(std::system(("fusermount3 -u " + c.target).c_str()), 0);
        }
    }
}

}  // namespace
}  // namespace kestrel::e2e
