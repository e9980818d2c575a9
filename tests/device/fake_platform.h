#pragma once
// A platform held in memory for the device link's tests: drives with a removable flag and
// a label, files by full path, switchable failures, and a record of every call made.

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "device/device_link.h"
#include "device/platform.h"

namespace kestrel::test {

// One read call: the file, the position it read from, the length asked and the buffer used.
struct ReadCall {
    std::string path;
    std::uint32_t position;
    std::uint32_t length;
    const void* buffer;
};

// One write call: the file and the length written.
struct WriteCall {
    std::string path;
    std::uint32_t length;
};

class FakePlatform : public Platform {
  public:
    struct Drive {
        bool removable = true;
        std::string label;
    };

    // Present drives, by letter.
    std::map<char, Drive> drives;
    // File contents by full path ("E:\DUMP.ROM"); a path not here cannot be opened.
    std::map<std::string, std::vector<std::uint8_t>> files;

    bool fail_reads = false;    // every read call fails
    bool fail_creates = false;  // create_write fails
    bool fail_writes = false;   // every write call fails (the file is created)

    std::vector<char> probed;         // letters asked for their drive type, in order
    std::vector<char> labels_read;    // letters asked for their volume label, in order
    std::vector<ReadCall> reads;      // read calls, in order
    std::vector<WriteCall> writes;    // write calls, in order
    std::vector<std::string> opened;  // paths passed to open_read or create_write, in order

    // Puts a dumper on `letter`: a removable drive with the three device files.
    void add_dumper(char letter, const std::string& label, const std::vector<std::uint8_t>& status,
                    const std::vector<std::uint8_t>& rom);
    // Number of files opened and not yet closed.
    std::size_t open_files() const { return handles_.size(); }

    std::uint32_t present_drives() override;
    bool is_removable(const char* root) override;
    bool volume_label(const char* root, char (&label)[256]) override;
    FileHandle open_read(const char* path) override;
    FileHandle create_write(const char* path) override;
    bool seek(FileHandle file, std::uint32_t offset) override;
    bool read(FileHandle file, void* buffer, std::uint32_t length, std::uint32_t* count) override;
    bool write(FileHandle file, const void* data, std::uint32_t length,
               std::uint32_t* count) override;
    void close(FileHandle file) override;

  private:
    struct Handle {
        std::string path;
        std::uint32_t position = 0;
    };
    std::map<FileHandle, Handle> handles_;
    FileHandle next_handle_ = 1;
};

// Installs a fresh FakePlatform and a zeroed DeviceLink for each test.
class FakePlatformTest : public ::testing::Test {
  protected:
    void SetUp() override {
        device_link = DeviceLink{};
        set_platform(&fake);
    }
    void TearDown() override {
        set_platform(nullptr);
        EXPECT_EQ(fake.open_files(), 0u) << "every access closes its file";
    }

    FakePlatform fake;
};

// The 16-byte status content at 0x8000 of "K-DRIVER.DMP" for a firmware id text.
std::vector<std::uint8_t> status_file_with_id(const std::string& firmware_id);

}  // namespace kestrel::test
