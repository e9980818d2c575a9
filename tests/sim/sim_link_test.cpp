// The device link against the simulated dumper: discovery, SMS paging read back through
// the 8-bit view, the commands the dumper saw, MD mirroring and the device's faults.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "device/command_blocks.h"
#include "device/device_link.h"
#include "device/platform.h"
#include "sim/sim_platform.h"
#include "sim_fixtures.h"
#include "tests/sim/installed_sim_platform.h"

namespace kestrel::sim {
namespace {

using testing::command_block;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using testing::kBank;
using testing::kKiB;
using testing::patterned_rom;
using testing::test_firmware_id;

class SimLink : public ::testing::Test {
  protected:
    // Puts the dumper on drive E and lets the link find it.
    void attach(SimDumper& dumper) {
        platform_.attach('E', &dumper);
        ASSERT_EQ(find_device(0), 1);
        ASSERT_EQ(device_link.drive_letter, 'E');
    }

    // The cartridge bytes at address..address+length through the 8-bit view.
    static std::vector<std::uint8_t> read8(std::uint32_t address, std::uint32_t length) {
        std::vector<std::uint8_t> bytes(length);
        EXPECT_EQ(read_rom8(address, bytes.data(), length), 1);
        return bytes;
    }

    testing::InstalledSimPlatform platform_;
};

std::vector<std::uint8_t> slice(const std::vector<std::uint8_t>& rom, std::size_t from,
                                std::size_t length) {
    return {rom.begin() + from, rom.begin() + from + length};
}

TEST_F(SimLink, FindsTheDumperAndReadsItsFirmwareId) {
    platform_.add_other_drive('C', true, "CARD");
    platform_.add_other_drive('D', true, "USB STICK");
    SimDumper dumper(Console::MD, patterned_rom(128 * kKiB), "KESTREL", test_firmware_id());
    attach(dumper);

    EXPECT_THAT(platform_.probed(), ElementsAre('D', 'E'));
    EXPECT_STREQ(device_link.volume_label, "KESTREL");
    const auto id = test_firmware_id();
    EXPECT_EQ(std::memcmp(device_link.firmware_id, id.data(), id.size()), 0);

    std::uint8_t status[16] = {};
    ASSERT_EQ(read_status(0x8000, status, sizeof status), 16);
    EXPECT_EQ(std::memcmp(status, id.data(), id.size()), 0);
}

TEST_F(SimLink, EachBankPagedThroughFFFFShowsAt4000And8000) {
    const auto rom = patterned_rom(256 * kKiB);
    SimDumper dumper(Console::SMS, rom, "KESTREL", test_firmware_id());
    attach(dumper);
    const std::size_t banks = rom.size() / kBank;
    for (std::uint32_t value : {0u, 1u, 2u, 5u, 9u, 14u, 15u, 16u, 17u, 255u, 7u}) {
        SCOPED_TRACE("bank register value " + std::to_string(value));
        write_cart_byte(0xFFFF, static_cast<std::int32_t>(value));
        const auto bank = slice(rom, value % banks * kBank, kBank);
        EXPECT_EQ(read8(0x4000, kBank), bank);
        EXPECT_EQ(read8(0x8000, kBank), bank);
    }
}

// A sequence of register writes on a paged cartridge and the banks it leaves in the
// windows at 0x0000, 0x4000 and 0x8000.
struct PagingCase {
    const char* what;
    std::size_t rom_size;
    std::vector<std::pair<std::uint32_t, std::int32_t>> writes;
    std::array<std::size_t, 3> banks;
};

void PrintTo(const PagingCase& paging, std::ostream* out) {
    *out << paging.what;
}

class SmsPaging : public SimLink, public ::testing::WithParamInterface<PagingCase> {};

TEST_P(SmsPaging, WindowsShowTheSelectedBanks) {
    const PagingCase& paging = GetParam();
    const auto rom = patterned_rom(paging.rom_size);
    SimDumper dumper(Console::SMS, rom, "KESTREL", test_firmware_id());
    attach(dumper);
    for (const auto& [address, value] : paging.writes) {
        ASSERT_EQ(write_cart_byte(address, value), 512);
    }

    const auto view = read8(0, 3 * kBank);
    EXPECT_EQ(slice(view, 0, kKiB), slice(rom, 0, kKiB)) << "the first KiB is always bank 0's";
    EXPECT_EQ(slice(view, kKiB, kBank - kKiB),
              slice(rom, paging.banks[0] * kBank + kKiB, kBank - kKiB));
    EXPECT_EQ(slice(view, kBank, kBank), slice(rom, paging.banks[1] * kBank, kBank));
    EXPECT_EQ(slice(view, 2 * kBank, kBank), slice(rom, paging.banks[2] * kBank, kBank));
    EXPECT_EQ(dumper.commands().size(), paging.writes.size());
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, SmsPaging,
    ::testing::Values(
        PagingCase{"banks 0, 1, 2 at start", 256 * kKiB, {}, {0, 1, 2}},
        PagingCase{"FFFD pages the first window", 256 * kKiB, {{0xFFFD, 3}}, {3, 1, 2}},
        PagingCase{"FFFE pages the second window only", 256 * kKiB, {{0xFFFE, 5}}, {0, 5, 2}},
        PagingCase{"FFFF pages the second and third", 256 * kKiB, {{0xFFFF, 6}}, {0, 6, 6}},
        PagingCase{"FFFE after FFFF", 256 * kKiB, {{0xFFFF, 6}, {0xFFFE, 2}}, {0, 2, 6}},
        PagingCase{"identify's zero writes after paging",
                   256 * kKiB,
                   {{0xFFFD, 9}, {0xFFFF, 9}, {0xFFFD, 0}, {0xFFFE, 0}, {0xFFFF, 0}, {0xFFFF, 0}},
                   {0, 0, 0}},
        PagingCase{"bank numbers wrap at the bank count",
                   256 * kKiB,
                   {{0xFFFD, 31}, {0xFFFF, 17}},
                   {15, 1, 1}},
        PagingCase{
            "the high byte of the value is no bank bit", 256 * kKiB, {{0xFFFF, 0x103}}, {0, 3, 3}},
        PagingCase{"other addresses are no registers",
                   256 * kKiB,
                   {{0xFFFC, 3}, {0xC000, 4}, {0x4000, 5}, {0x0000, 6}},
                   {0, 1, 2}},
        PagingCase{"smallest paged cartridge (64 KiB)", 64 * kKiB, {{0xFFFF, 5}}, {0, 1, 1}},
        PagingCase{"1 MiB cartridge", 1024 * kKiB, {{0xFFFF, 63}, {0xFFFD, 40}}, {40, 63, 63}},
        PagingCase{"4 MiB cartridge, bank 255", 4096 * kKiB, {{0xFFFE, 255}}, {0, 255, 2}}));

class SmsFixedWindows : public SimLink, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(SmsFixedWindows, MapLinearlyMirroredAndIgnorePagingWrites) {
    const auto rom = patterned_rom(GetParam());
    SimDumper dumper(Console::SMS, rom, "KESTREL", test_firmware_id());
    attach(dumper);
    std::vector<std::uint8_t> expected(3 * kBank);
    for (std::size_t address = 0; address < expected.size(); ++address) {
        expected[address] = rom[address % rom.size()];
    }
    EXPECT_EQ(read8(0, 3 * kBank), expected);

    write_cart_byte(0xFFFD, 1);
    write_cart_byte(0xFFFF, 2);
    EXPECT_EQ(read8(0, 3 * kBank), expected);
    EXPECT_EQ(read8(0x4000, 8192), slice(expected, 0x4000, 8192)) << "identify's key window";
}

INSTANTIATE_TEST_SUITE_P(Sizes, SmsFixedWindows,
                         ::testing::Values(8 * kKiB, 16 * kKiB, 32 * kKiB, 48 * kKiB),
                         [](const auto& info) {
                             return std::to_string(info.param / kKiB) + "KiB";
                         });

TEST_F(SimLink, RecordsEveryCommandTheClientSentInOrder) {
    SimDumper dumper(Console::SMS, patterned_rom(32 * kKiB), "KESTREL", test_firmware_id());
    attach(dumper);
    std::vector<std::uint8_t> data(300);
    for (std::size_t i = 0; i < data.size(); ++i) {
        data[i] = static_cast<std::uint8_t>(i);
    }

    EXPECT_EQ(write_cart_byte(0xFFFF, 3), 512);
    EXPECT_EQ(send_cmd_fff0(), 512);
    EXPECT_EQ(send_cmd_e0f0(0x12345678), 512);
    EXPECT_EQ(query_cmd_e2f0(0xCAFEBEEF), 0xBEEF) << "the reply is the argument's low word";
    EXPECT_EQ(write_data_e4f0(0x100, data.data(), 300), 1024);
    EXPECT_EQ(boot_cmd_07f0(0x81), 512);
    EXPECT_EQ(boot_cmd_07f0(0x01), 512);
    EXPECT_EQ(send_cmd_0af0(), 512);
    std::uint8_t reply[16] = {};
    EXPECT_EQ(query_cmd_04f0(reply, sizeof reply), 1);
    EXPECT_THAT(reply, ElementsAreArray(test_firmware_id()));
    EXPECT_EQ(write_cart_byte(0xFFFD, 0), 512);

    EXPECT_THAT(dumper.commands(),
                ElementsAre(SimCommand{0x0613, 0x1FFFE, 3}, SimCommand{0xFFF0, 0, 0},
                            SimCommand{0xE0F0, 0x12345678, 0}, SimCommand{0xE2F0, 0xCAFEBEEF, 0},
                            SimCommand{0xE4F0, 0x100, 0}, SimCommand{0xE4F0, 0x200, 0},
                            SimCommand{0x07F0, 0x544F4F42, 0},  // "BOOT"
                            SimCommand{0x07F0, 0x00000100, 0}, SimCommand{0x0AF0, 0, 0},
                            SimCommand{0x04F0, 0, 0}, SimCommand{0x0613, 0x1FFFA, 0}));
    EXPECT_EQ(dumper.bad_blocks(), 0u);
}

TEST_F(SimLink, ADamagedBlockIsIgnoredWhileTheGoodOneIsCarriedOut) {
    const auto rom = patterned_rom(256 * kKiB);
    SimDumper dumper(Console::SMS, rom, "KESTREL", test_firmware_id());
    attach(dumper);
    auto damaged = command_block(0x0613, 2 * 0xFFFD, 7);
    damaged[511] ^= 0xFF;
    auto message = damaged;
    const auto good = command_block(0x0613, 2 * 0xFFFF, 4);
    message.insert(message.end(), good.begin(), good.end());

    char path[256];
    device_file_path("CMD.CMD", path);
    ASSERT_EQ(write_whole_file(path, message.data(), static_cast<std::uint32_t>(message.size())),
              1024);
    EXPECT_EQ(dumper.bad_blocks(), 1u);
    EXPECT_THAT(dumper.commands(), ElementsAre(SimCommand{0x0613, 2 * 0xFFFF, 4}));
    EXPECT_EQ(read8(kKiB, kBank - kKiB), slice(rom, kKiB, kBank - kKiB))
        << "the damaged block paged nothing";
    EXPECT_EQ(read8(0x4000, kBank), slice(rom, 4 * kBank, kBank));
}

TEST_F(SimLink, MdPiecesRepeatTheRomPastItsEnd) {
    const auto rom = patterned_rom(96 * kKiB);
    SimDumper dumper(Console::MD, rom, "KESTREL", test_firmware_id());
    attach(dumper);
    std::vector<std::uint8_t> piece(128 * kKiB);
    for (std::uint32_t offset : {0u, 0x20000u, 0xFE0000u}) {
        SCOPED_TRACE(offset);
        ASSERT_EQ(read_rom(offset, piece.data(), static_cast<std::uint32_t>(piece.size())),
                  static_cast<int>(piece.size()));
        for (std::size_t i = 0; i < piece.size(); ++i) {
            ASSERT_EQ(piece[i], rom[(offset + i) % rom.size()]) << "byte " << i;
        }
    }
}

TEST_F(SimLink, NoDumperAmongTheDrivesIsNotFound) {
    platform_.add_other_drive('C', true, "CARD");
    platform_.add_other_drive('D', true, "USB STICK");
    platform_.add_other_drive('F', false, "DATA");
    EXPECT_EQ(find_device(0), 0);
    EXPECT_EQ(device_link.drive_letter, 0);
    EXPECT_THAT(platform_.probed(), ElementsAre('D', 'F'));

    // Plugged in later, on a letter of its own: the next search finds it.
    SimDumper dumper(Console::MD, patterned_rom(128 * kKiB), "KESTREL", test_firmware_id());
    platform_.attach('G', &dumper);
    EXPECT_EQ(find_device(device_link.drive_letter), 1);
    EXPECT_EQ(device_link.drive_letter, 'G');
}

TEST_F(SimLink, AnUnreadableStatusFailsTheProbeAfterTheLabel) {
    SimDumper dumper(Console::MD, patterned_rom(128 * kKiB), "KESTREL", test_firmware_id());
    dumper.set_faults(SimFaults{std::nullopt, false, true});
    platform_.attach('E', &dumper);
    EXPECT_EQ(find_device(0), 0);
    EXPECT_STREQ(device_link.volume_label, "KESTREL");
    std::uint8_t status[16];
    device_link.drive_letter = 'E';
    EXPECT_EQ(read_status(0x8000, status, sizeof status), 0);
}

TEST_F(SimLink, APulledOutCartridgeFailsTheNextReads) {
    const auto rom = patterned_rom(512 * kKiB);
    SimDumper dumper(Console::MD, rom, "KESTREL", test_firmware_id());
    attach(dumper);
    dumper.set_faults(SimFaults{2, false, false});
    std::vector<std::uint8_t> piece(128 * kKiB);
    const auto length = static_cast<std::uint32_t>(piece.size());
    EXPECT_EQ(read_rom(0, piece.data(), length), static_cast<int>(length));
    EXPECT_EQ(read_rom(length, piece.data(), length), static_cast<int>(length));
    EXPECT_EQ(read_rom(2 * length, piece.data(), length), 0);
    EXPECT_EQ(read_rom8(0x4000, piece.data(), 8192), 0);
    // The device itself is still there: its status reads.
    EXPECT_EQ(find_device(device_link.drive_letter), 1);
}

TEST_F(SimLink, CommandsThatCannotBeWrittenChangeNothing) {
    const auto rom = patterned_rom(256 * kKiB);
    SimDumper dumper(Console::SMS, rom, "KESTREL", test_firmware_id());
    attach(dumper);
    dumper.set_faults(SimFaults{std::nullopt, true, false});
    EXPECT_EQ(write_cart_byte(0xFFFF, 4), 0);
    std::uint8_t reply[16];
    EXPECT_EQ(query_cmd_04f0(reply, sizeof reply), 0);
    EXPECT_TRUE(dumper.commands().empty());
    EXPECT_EQ(read8(0x4000, kBank), slice(rom, kBank, kBank)) << "still bank 1";
}

TEST_F(SimLink, AnUnpluggedDumperFailsEveryAccess) {
    SimDumper dumper(Console::MD, patterned_rom(128 * kKiB), "KESTREL", test_firmware_id());
    attach(dumper);
    platform_.detach('E');
    std::vector<std::uint8_t> piece(8192);
    EXPECT_EQ(read_rom(0, piece.data(), 8192), 0);
    EXPECT_EQ(send_cmd_fff0(), 0);
    EXPECT_EQ(find_device(device_link.drive_letter), 0);
    EXPECT_TRUE(dumper.commands().empty());
}

}  // namespace
}  // namespace kestrel::sim
