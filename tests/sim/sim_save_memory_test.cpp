// The simulated dumper's save memory: where it shows on the MD bus and behind the SMS
// mapper's control register, byte writes into it, and the fault that corrupts them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <vector>

#include "sim/sim_dumper.h"
#include "sim_fixtures.h"

namespace kestrel::sim {
namespace {

using testing::command_block;
using testing::kKiB;
using testing::patterned_rom;
using testing::test_firmware_id;
using Bytes = std::vector<std::uint8_t>;

constexpr std::uint16_t kWriteByte = 0x0613;

Bytes counting(std::size_t size, std::uint8_t first) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<std::uint8_t>(first + i * 7);
    }
    return bytes;
}

Bytes read_rom_file(SimDumper& dumper, std::uint64_t offset, std::size_t length) {
    Bytes bytes(length);
    EXPECT_EQ(dumper.read_file(SimDumper::kRomFile, offset, bytes.data(), length),
              static_cast<long>(length));
    return bytes;
}

// The SMS cartridge bytes [address, address + length), from their odd offsets.
Bytes read_sms(SimDumper& dumper, std::uint32_t address, std::size_t length) {
    const Bytes wide = read_rom_file(dumper, 2 * std::uint64_t{address}, 2 * length);
    Bytes bytes(length);
    for (std::size_t i = 0; i < length; ++i) {
        bytes[i] = wide[2 * i + 1];
    }
    return bytes;
}

void write_byte(SimDumper& dumper, std::uint32_t address_field, std::uint8_t value) {
    const Bytes block = command_block(kWriteByte, address_field, value);
    ASSERT_TRUE(dumper.write_commands(block.data(), block.size()));
}

struct MdPlace {
    const char* name;
    SaveLanes lanes;
    std::uint32_t start;
    std::uint32_t step;        // bus addresses from one save byte to the next
    std::uint32_t other_lane;  // first address of the region that holds no save byte; 0: none
};

class MdSaveMemory : public ::testing::TestWithParam<MdPlace> {};

TEST_P(MdSaveMemory, ShowsOnItsLanesAndTakesByteWritesAtBusAddresses) {
    const MdPlace& place = GetParam();
    const Bytes rom = patterned_rom(512 * kKiB);
    const Bytes contents = counting(64, 0x10);
    SimDumper dumper(Console::MD, rom, "SIM", test_firmware_id());
    dumper.set_save_memory({contents.size(), place.start, place.lanes}, contents);

    const Bytes bus = read_rom_file(dumper, place.start, place.step * contents.size());
    for (std::size_t i = 0; i < contents.size(); ++i) {
        ASSERT_EQ(bus[i * place.step], contents[i]) << "save byte " << i;
        if (place.step == 2 && i + 1 < contents.size()) {
            ASSERT_EQ(bus[i * 2 + 1], 0xFF) << "the other lane, beside save byte " << i;
        }
    }
    if (place.other_lane != 0) {
        EXPECT_EQ(read_rom_file(dumper, place.other_lane, 1)[0], 0xFF);
    }
    // Below the save memory the ROM's mirror is still there.
    EXPECT_EQ(read_rom_file(dumper, 0x1FFFF0, 16), Bytes(rom.end() - 16, rom.end()));

    write_byte(dumper, place.start + 3 * place.step, 0xA5);
    Bytes expected = contents;
    expected[3] = 0xA5;
    EXPECT_EQ(dumper.save_memory(), expected);
    // A write beside the save bytes changes nothing.
    if (place.other_lane != 0) {
        write_byte(dumper, place.other_lane, 0x00);
    }
    write_byte(dumper, 0x100, 0x00);
    EXPECT_EQ(dumper.save_memory(), expected);
}

INSTANTIATE_TEST_SUITE_P(Lanes, MdSaveMemory,
                         ::testing::Values(MdPlace{"odd", SaveLanes::Odd, 0x200001, 2, 0x200000},
                                           MdPlace{"even", SaveLanes::Even, 0x200000, 2, 0x200001},
                                           MdPlace{"both", SaveLanes::Both, 0x200000, 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MdSaveMemoryPlace, ARomPastTwoMebibytesHidesIt) {
    const Bytes rom = patterned_rom(4096 * kKiB);
    SimDumper dumper(Console::MD, rom, "SIM", test_firmware_id());
    dumper.set_save_memory({16, 0x200001, SaveLanes::Odd}, counting(16, 1));
    EXPECT_EQ(read_rom_file(dumper, 0x200000, 32),
              Bytes(rom.begin() + 0x200000, rom.begin() + 0x200020));
    write_byte(dumper, 0x200001, 0x99);
    EXPECT_EQ(dumper.save_memory(), counting(16, 1));
}

class SmsRamBehindControl : public ::testing::TestWithParam<std::size_t> {};

TEST_P(SmsRamBehindControl, ShowsInTheWindowWhileEnabledAndRepeatsWhenSmall) {
    const std::size_t size = GetParam();
    const Bytes rom = patterned_rom(256 * kKiB);
    const Bytes ram = counting(size, 0x21);
    SimDumper dumper(Console::SMS, rom, "SIM", test_firmware_id());
    dumper.set_save_memory({size, 0, SaveLanes::Odd}, ram);

    const Bytes rom_window = read_sms(dumper, 0x8000, 16 * kKiB);
    EXPECT_EQ(rom_window, Bytes(rom.begin() + 2 * 16 * kKiB, rom.begin() + 3 * 16 * kKiB));

    write_byte(dumper, 2 * 0xFFFC, 0x08);
    const Bytes first = read_sms(dumper, 0x8000, 16 * kKiB);
    write_byte(dumper, 2 * 0xFFFC, 0x0C);
    const Bytes second = read_sms(dumper, 0x8000, 16 * kKiB);
    for (std::size_t i = 0; i < 16 * kKiB; ++i) {
        ASSERT_EQ(first[i], ram[i % size]) << "first bank, byte " << i;
        ASSERT_EQ(second[i], ram[(16 * kKiB + i) % size]) << "second bank, byte " << i;
    }

    write_byte(dumper, 2 * 0x8005, 0x5A);  // into the second bank's byte 5
    Bytes expected = ram;
    expected[(16 * kKiB + 5) % size] = 0x5A;
    EXPECT_EQ(dumper.save_memory(), expected);
    EXPECT_EQ(dumper.mapper_registers(), (std::array<std::uint8_t, 4>{0x0C, 0, 1, 2}));

    write_byte(dumper, 2 * 0xFFFC, 0x00);
    EXPECT_EQ(read_sms(dumper, 0x8000, 16 * kKiB), rom_window);
    write_byte(dumper, 2 * 0x8006, 0x00);  // ROM again: nothing stored
    EXPECT_EQ(dumper.save_memory(), expected);
}

INSTANTIATE_TEST_SUITE_P(Sizes, SmsRamBehindControl,
                         ::testing::Values(8 * kKiB, 16 * kKiB, 32 * kKiB));

TEST(SmsRamBehindControl, ACartridgeWithoutRamIgnoresTheControlRegister) {
    const Bytes rom = patterned_rom(256 * kKiB);
    SimDumper dumper(Console::SMS, rom, "SIM", test_firmware_id());
    const Bytes rom_window = read_sms(dumper, 0x8000, 1024);
    write_byte(dumper, 2 * 0xFFFC, 0x08);
    EXPECT_EQ(read_sms(dumper, 0x8000, 1024), rom_window);
    EXPECT_TRUE(dumper.save_memory().empty());
}

TEST(SaveMemoryFaults, CorruptSaveWritesInvertsTheNextWritesOnly) {
    SimDumper dumper(Console::MD, patterned_rom(128 * kKiB), "SIM", test_firmware_id());
    dumper.set_save_memory({4, 0x200001, SaveLanes::Odd}, Bytes(4, 0x00));
    SimFaults faults;
    faults.corrupt_save_writes = 2;
    dumper.set_faults(faults);
    for (std::uint32_t i = 0; i < 4; ++i) {
        write_byte(dumper, 0x200001 + 2 * i, 0x11);
    }
    EXPECT_EQ(dumper.save_memory(), (Bytes{0xEE, 0xEE, 0x11, 0x11}));
}

}  // namespace
}  // namespace kestrel::sim
