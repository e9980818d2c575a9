#pragma once
// The drives that scripts/test-windows.sh maps in its Wine prefix for these tests.
//
// The script names them in the environment variable KESTREL_WINE_DRIVES: entries
// "letter:type:label" separated by spaces, type "removable" or "fixed", for example
// "D:removable:KESTREL-D F:fixed:KESTREL-F". Each drive's root is a folder of its own that
// starts empty apart from the volume label; the tests put device files in it and take them
// out again. The discovery and file tests need this layout:
//   B, C     removable  (below 'D': never probed by a scan)
//   D, E, G  removable
//   F        fixed
// and no other removable drive from 'D' on. (The script puts the simulated dumper on A:,
// where a scan does not look either; see sim_mount_paging_test.cpp.)
// Without the variable (not run by the script) the tests skip.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kestrel::wine {

struct WineDrive {
    char letter;
    bool removable;
    std::string label;
};

// The prepared drives as KESTREL_WINE_DRIVES lists them; empty when it is not set.
std::vector<WineDrive> prepared_drives();

// "E:\name"
std::string drive_path(char letter, const std::string& name);

// Bytes that differ from their neighbours and from those of other seeds, so that a read from
// a wrong offset cannot go unnoticed.
std::vector<std::uint8_t> patterned_bytes(std::size_t size, std::uint32_t seed);

// Writes bytes to path, replacing the file; fails the test when it cannot.
void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes);
// The whole content of path, or nullopt when it cannot be read.
std::optional<std::vector<std::uint8_t>> read_file(const std::string& path);

// Makes drive `letter` look like the dumper: "K-DRIVER.DMP" with firmware_id at 0x8000 and a
// patterned "DUMP.ROM".
void put_device_files(char letter, const std::array<std::uint8_t, 16>& firmware_id);
// Takes the three device files off drive `letter`, where present.
void remove_device_files(char letter);

// Base of the tests that use the prepared drives: skips without them, checks the layout,
// and leaves every drive without device files and the device link without state before
// and after each test.
class WineDrivesTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // The prepared drive `letter`; fails the test when the layout lacks it.
    const WineDrive& drive(char letter) const;

    std::vector<WineDrive> drives_;
};

}  // namespace kestrel::wine
