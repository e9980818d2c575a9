// The simulated dumper's dirty and stuck contacts: which bytes and bits they change, and
// that each read draws afresh.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "sim/sim_dumper.h"
#include "sim_fixtures.h"

namespace kestrel::sim {
namespace {

using testing::command_block;
using testing::kBank;
using testing::kKiB;
using testing::patterned_rom;
using testing::test_firmware_id;

using Bytes = std::vector<std::uint8_t>;

Bytes read_rom(SimDumper& dumper, std::uint64_t offset, std::size_t length) {
    Bytes bytes(length);
    EXPECT_EQ(dumper.read_file(SimDumper::kRomFile, offset, bytes.data(), length), long(length));
    return bytes;
}

struct DataLineCase {
    unsigned line;
    std::size_t lane_byte;  // the byte of each MD word that carries the line: 0 even, 1 odd
    std::uint8_t bit;
};

class MdDirtyDataLine : public ::testing::TestWithParam<DataLineCase> {};

// Only the line's bit of its lane changes, only from 0 to 1, in about P of the words, and
// two reads differ.
TEST_P(MdDirtyDataLine, SetsItsBitInAboutPOfTheWords) {
    const DataLineCase& c = GetParam();
    const Bytes rom = patterned_rom(128 * kKiB);
    SimFaults faults;
    faults.dirty_data_line = DirtyLine{c.line, 0.05};
    SimDumper dumper(Console::MD, rom, "SIM", test_firmware_id());
    dumper.set_faults(faults);
    const Bytes first = read_rom(dumper, 0, rom.size());
    const Bytes second = read_rom(dumper, 0, rom.size());
    std::size_t struck = 0;
    for (std::size_t i = 0; i < rom.size(); ++i) {
        const std::uint8_t flipped = first[i] ^ rom[i];
        if (i % 2 != c.lane_byte) {
            ASSERT_EQ(flipped, 0) << "byte " << i;
            continue;
        }
        ASSERT_EQ(flipped & ~c.bit, 0) << "byte " << i;
        ASSERT_EQ(first[i] & c.bit, (rom[i] | first[i]) & c.bit);  // only ever set
        struck += flipped != 0;
    }
    // Half the words have the bit clear already; of those about 5 % are struck.
    const double share = double(struck) / double(rom.size() / 4);
    EXPECT_GT(share, 0.03);
    EXPECT_LT(share, 0.07);
    EXPECT_NE(first, second);
}

INSTANTIATE_TEST_SUITE_P(Lanes, MdDirtyDataLine,
                         ::testing::Values(DataLineCase{3, 1, 0x08}, DataLineCase{11, 0, 0x08},
                                           DataLineCase{15, 0, 0x80}, DataLineCase{0, 1, 0x01}));

TEST(SimLineFaults, MdDirtyAddressLineReadsTheWordWithItsBitSet) {
    const Bytes rom = patterned_rom(256 * kKiB);
    SimFaults faults;
    faults.dirty_address_line = DirtyLine{9, 0.1};
    SimDumper dumper(Console::MD, rom, "SIM", test_firmware_id());
    dumper.set_faults(faults);
    const Bytes read = read_rom(dumper, 0, rom.size());
    std::size_t struck = 0;
    for (std::size_t word = 0; word < rom.size(); word += 2) {
        if (std::memcmp(&read[word], &rom[word], 2) == 0)
            continue;
        ++struck;
        ASSERT_EQ(word & (1u << 9), 0u);
        ASSERT_EQ(std::memcmp(&read[word], &rom[word | (1u << 9)], 2), 0) << "word " << word;
    }
    EXPECT_GT(struck, rom.size() / 2 / 2 / 20);  // about 10 % of the half with bit 9 clear
}

TEST(SimLineFaults, StuckDataLineReadsItsValueInEveryUnit) {
    const Bytes rom = patterned_rom(64 * kKiB);
    SimFaults faults;
    faults.stuck_data_line = StuckLine{11, true};
    SimDumper md(Console::MD, rom, "SIM", test_firmware_id());
    md.set_faults(faults);
    const Bytes read = read_rom(md, 0, rom.size());
    for (std::size_t i = 0; i < rom.size(); ++i)
        ASSERT_EQ(read[i], i % 2 == 0 ? rom[i] | 0x08 : rom[i]) << "byte " << i;

    faults.stuck_data_line = StuckLine{5, false};
    SimDumper sms(Console::SMS, rom, "SIM", test_firmware_id());
    sms.set_faults(faults);
    const Bytes view = read_rom(sms, 0, 2 * 0x8000);
    for (std::size_t address = 0x400; address < 0x8000; ++address)
        ASSERT_EQ(view[2 * address + 1], rom[address] & ~0x20) << "address " << address;
}

TEST(SimLineFaults, SmsDirtyDataLineTouchesOnlyCartridgeBytes) {
    const Bytes rom = patterned_rom(32 * kKiB);
    SimFaults faults;
    faults.dirty_data_line = DirtyLine{2, 1.0};
    SimDumper dumper(Console::SMS, rom, "SIM", test_firmware_id());
    dumper.set_faults(faults);
    const Bytes view = read_rom(dumper, 0, 2 * 0x8000);
    for (std::size_t address = 0; address < 0x8000; ++address) {
        ASSERT_EQ(view[2 * address], 0xFF);
        ASSERT_EQ(view[2 * address + 1], rom[address] | 0x04);
    }
}

// The bank number of a mapper write travels over the data lines: with D1 stuck at 1, a
// write of bank 5 selects bank 7.
TEST(SimLineFaults, SmsStuckDataLineChangesTheBankWritten) {
    const Bytes rom = patterned_rom(256 * kKiB);
    SimFaults faults;
    faults.stuck_data_line = StuckLine{1, true};
    SimDumper dumper(Console::SMS, rom, "SIM", test_firmware_id());
    dumper.set_faults(faults);
    const Bytes block = command_block(0x0613, 2 * 0xFFFF, 5);
    ASSERT_TRUE(dumper.write_commands(block.data(), block.size()));
    const Bytes view = read_rom(dumper, 2 * 0x4000, 2 * kBank);
    for (std::size_t i = 0; i < kBank; ++i)
        ASSERT_EQ(view[2 * i + 1], rom[7 * kBank + i] | 0x02) << "byte " << i;
}

}  // namespace
}  // namespace kestrel::sim
