// The SMS dump's paging sequence through the Win32 platform, against kestrel-sim: the
// simulated dumper mounted as a file system and mapped to a removable Wine drive by
// scripts/test-windows.sh, which names it in the environment:
//   KESTREL_SIM_DRIVE        the drive letter
//   KESTREL_SIM_ROM          the SMS ROM image it holds (a Windows path)
//   KESTREL_SIM_COMMAND_LOG  the file where it logs each command block it carried out
// Skipped where the script could not mount it (no /dev/fuse).

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "device/command_blocks.h"
#include "device/device_link.h"
#include "wine_drives.h"

namespace kestrel::wine {
namespace {

constexpr std::uint32_t kBankSize = 0x4000;
constexpr std::uint32_t kPagingWindow = 0x4000;
constexpr std::uint32_t kBankRegister = 0xFFFF;
constexpr std::size_t kLargestUnpagedRom = 48 * 1024;

std::vector<std::string> lines_of(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

TEST(SimMountPaging, EachBankPagedInAt0x4000ReadsAsTheRomImage) {
    const char* drive = std::getenv("KESTREL_SIM_DRIVE");
    const char* rom_path = std::getenv("KESTREL_SIM_ROM");
    const char* log_path = std::getenv("KESTREL_SIM_COMMAND_LOG");
    if (drive == nullptr || rom_path == nullptr || log_path == nullptr) {
        GTEST_SKIP() << "kestrel-sim is not mounted: run through scripts/test-windows.sh on a "
                        "machine with /dev/fuse";
    }
    const auto rom = read_file(rom_path);
    ASSERT_TRUE(rom) << "cannot read " << rom_path;
    ASSERT_GT(rom->size(), kLargestUnpagedRom) << "the cartridge must need paging";
    ASSERT_EQ(rom->size() % kBankSize, 0u);
    const auto banks = static_cast<std::uint32_t>(rom->size() / kBankSize);

    device_link = DeviceLink{};
    ASSERT_EQ(find_device(static_cast<std::uint8_t>(drive[0])), 1);

    std::vector<std::string> expected_log;
    std::vector<std::uint8_t> window(kBankSize);
    for (std::uint32_t bank = 0; bank < banks; ++bank) {
        SCOPED_TRACE("bank " + std::to_string(bank));
        ASSERT_EQ(write_cart_byte(kBankRegister, static_cast<std::int32_t>(bank)), 512);
        ASSERT_EQ(read_rom8(kPagingWindow, window.data(), kBankSize), 1);
        EXPECT_TRUE(std::equal(window.begin(), window.end(), rom->begin() + bank * kBankSize));

        char line[32];
        std::snprintf(line, sizeof line, "0613 %08x %04x", 2 * kBankRegister, bank);
        expected_log.emplace_back(line);
    }
    // The simulator carries out and logs only blocks whose lead byte and CRC-16 are right.
    EXPECT_EQ(lines_of(log_path), expected_log);
}

}  // namespace
}  // namespace kestrel::wine
