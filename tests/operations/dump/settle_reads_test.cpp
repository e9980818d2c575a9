// Settling the pieces in which two reads differed, over a cartridge model whose reads a
// test scripts and over the simulated dumper with a dirty or a stuck contact.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "operations/diagnosis/contact_diagnosis.h"
#include "operations/diagnosis/single_read_check.h"
#include "operations/dump/settle_reads.h"
#include "sim/sim_dumper.h"
#include "tests/cartridge/header_fixtures.h"

namespace kestrel {
namespace {

using Image = std::vector<std::uint8_t>;

// A cartridge whose re-reads are the good image with `disturb` applied, counting them.
struct ScriptedCartridge {
    Image good;
    std::function<void(unsigned read, std::uint32_t offset, std::uint8_t* bytes,
                       std::uint32_t length)>
        disturb = [](unsigned, std::uint32_t, std::uint8_t*, std::uint32_t) {};
    unsigned reads = 0;

    RangeReader reader() {
        return [this](std::uint32_t offset, std::uint32_t length, std::uint8_t* out) {
            std::memcpy(out, good.data() + offset, length);
            disturb(++reads, offset, out, length);
            return true;
        };
    }
};

TEST(SettleReads, RereadsOnlyTheDifferingPiecesAndSettlesTheImage) {
    ScriptedCartridge cartridge{test::patterned_bytes(64 * 1024)};
    Image first = cartridge.good;
    Image second = cartridge.good;
    first[100] ^= 0x08;    // piece 0
    second[9000] ^= 0x08;  // piece 2
    second[9001] ^= 0x08;
    const SettleResult result =
        settle_reads(first.data(), second.data(), 64 * 1024, cartridge.reader(), {4096, 8, 2});
    ASSERT_EQ(result.outcome, SettleOutcome::Settled);
    EXPECT_EQ(result.image, cartridge.good);
    EXPECT_EQ(result.pieces, 2u);
    // Each differing word settles once the right value leads the wrong one by two reads:
    // two re-reads of each piece.
    EXPECT_EQ(result.rereads, 4u);
}

// How one unit settles from the values its reads give, first and second read included.
// A second unit of the piece differs in the two first reads and settles after two
// re-reads, so that the piece is read again whatever the first unit's reads are.
struct UnitReads {
    const char* name;
    std::vector<std::uint8_t> reads;
    SettleOutcome outcome;
    std::uint8_t value;  // Settled: the unit's settled value
    std::uint32_t rereads;
};

class SettleReadsRule : public testing::TestWithParam<UnitReads> {};

TEST_P(SettleReadsRule, AUnitSettlesWhenItsLastReadsAgreeAndTheirValueLeadsByTwo) {
    const UnitReads& unit = GetParam();
    const Image first = {unit.reads[0], 1};
    const Image second = {unit.reads[1], 2};
    std::size_t next = 2;
    const SettleResult result =
        settle_reads(first.data(), second.data(), 2,
                     [&](std::uint32_t offset, std::uint32_t length, std::uint8_t* out) {
                         EXPECT_EQ(offset, 0u);
                         EXPECT_EQ(length, 2u);
                         out[0] = unit.reads[std::min(next++, unit.reads.size() - 1)];
                         out[1] = 2;
                         return true;
                     },
                     {512, 8, 1});
    EXPECT_EQ(result.outcome, unit.outcome);
    EXPECT_EQ(result.rereads, unit.rereads);
    if (unit.outcome == SettleOutcome::Settled) {
        EXPECT_EQ(result.image, (Image{unit.value, 2}));
    }
}

const UnitReads kUnitReads[] = {
    {"SecondReadWrong", {5, 9, 5, 5}, SettleOutcome::Settled, 5, 2},
    {"FirstReadWrong", {9, 5, 5, 5}, SettleOutcome::Settled, 5, 2},
    // Two reads that agree are not enough while the value leads by one only.
    {"WrongAgainOnce", {9, 5, 9, 5, 5}, SettleOutcome::Settled, 5, 4},
    {"ThreeValues", {7, 5, 9, 5, 5}, SettleOutcome::Settled, 5, 3},
    {"LateLead", {9, 5, 5, 9, 9, 9}, SettleOutcome::Settled, 9, 4},
    // Wrong the same way in the two first reads: the first re-read opens it.
    {"AgreedWrongReopened", {9, 9, 5, 5, 5, 5}, SettleOutcome::Settled, 5, 4},
    // Agreed and right: the unit keeps its value however the re-reads go.
    {"AgreedRight", {5, 5, 5, 9, 9}, SettleOutcome::Settled, 5, 2},
    {"Alternating", {9, 5, 9, 5, 9, 5, 9, 5}, SettleOutcome::NeverAgreed, 0, 6},
    {"NeverTheSame", {1, 3, 4, 6, 7, 8, 10, 11}, SettleOutcome::NeverAgreed, 0, 6},
};

INSTANTIATE_TEST_SUITE_P(Table, SettleReadsRule, testing::ValuesIn(kUnitReads),
                         [](const testing::TestParamInfo<UnitReads>& info) {
                             return std::string(info.param.name);
                         });

TEST(SettleReads, APieceThatNeverReadsTheSameTwiceIsNotSettled) {
    ScriptedCartridge cartridge{test::patterned_bytes(8192)};
    Image first = cartridge.good;
    Image second = cartridge.good;
    second[5000] ^= 1;
    // Byte 4096 agreed in the two first reads, and reads otherwise every time after.
    cartridge.disturb = [](unsigned read, std::uint32_t, std::uint8_t* bytes, std::uint32_t) {
        bytes[0] ^= std::uint8_t(read);
    };
    const SettleResult result =
        settle_reads(first.data(), second.data(), 8192, cartridge.reader(), {4096, 8, 2});
    EXPECT_EQ(result.outcome, SettleOutcome::NeverAgreed);
    EXPECT_EQ(result.failed_offset, 4096u);
    EXPECT_EQ(result.rereads, 6u);  // 8 reads of the piece, the two first included
    EXPECT_TRUE(result.image.empty());
}

TEST(SettleReads, AFailedRereadEndsIt) {
    Image first(4096, 0), second(4096, 0);
    second[1] = 1;
    const SettleResult result =
        settle_reads(first.data(), second.data(), 4096,
                     [](std::uint32_t, std::uint32_t, std::uint8_t*) { return false; }, {});
    EXPECT_EQ(result.outcome, SettleOutcome::ReadFailed);
    EXPECT_EQ(result.rereads, 1u);
}

TEST(SettleReads, ReadsThatAgreeNeedNoReread) {
    const Image image = test::patterned_bytes(4096);
    unsigned calls = 0;
    const SettleResult result = settle_reads(
        image.data(), image.data(), 4096,
        [&](std::uint32_t, std::uint32_t, std::uint8_t*) { return ++calls, true; }, {});
    EXPECT_EQ(result.outcome, SettleOutcome::Settled);
    EXPECT_EQ(result.image, image);
    EXPECT_EQ(calls, 0u);
    EXPECT_EQ(result.pieces, 0u);
}

}  // namespace
}  // namespace kestrel

namespace kestrel {
namespace {

// Reads of the simulated dumper's "DUMP.ROM" (MD: byte offset = address).
RangeReader sim_reader(sim::SimDumper& dumper) {
    return [&dumper](std::uint32_t offset, std::uint32_t length, std::uint8_t* out) {
        return dumper.read_file(sim::SimDumper::kRomFile, offset, out, length) == long(length);
    };
}

Image read_whole(sim::SimDumper& dumper, std::uint32_t size) {
    Image image(size);
    EXPECT_TRUE(sim_reader(dumper)(0, size, image.data()));
    return image;
}

// A cartridge with a dirty D3 contact: two reads differ, and settling the pieces that
// differ gives the cartridge's exact image.
TEST(SettleReadsOnTheSimulatedDumper, ADirtyD3DumpSettlesToTheExactImage) {
    const Image rom = test::patterned_bytes(1u << 20);
    sim::SimDumper dumper(sim::Console::MD, rom, "SIM", {});
    sim::SimFaults faults;
    faults.dirty_data_line = sim::DirtyLine{3, 0.0005};
    dumper.set_faults(faults);
    const Image first = read_whole(dumper, rom.size());
    const Image second = read_whole(dumper, rom.size());
    ASSERT_NE(first, second);
    const Diagnosis diagnosis =
        diagnose_reads(Console::MD, second.data(), first.data(), rom.size());
    ASSERT_FALSE(diagnosis.suspects.empty());
    EXPECT_EQ(diagnosis.suspects[0].line, "D3");
    EXPECT_EQ(diagnosis.suspects[0].contact, "A29");

    const SettleResult settled =
        settle_reads(first.data(), second.data(), rom.size(), sim_reader(dumper), {256, 8, 2});
    ASSERT_EQ(settled.outcome, SettleOutcome::Settled);
    EXPECT_EQ(settled.image, rom);
    EXPECT_GT(settled.pieces, 0u);
    EXPECT_GE(settled.rereads, settled.pieces);
}

// A stuck line reads the same wrong value every time: the two reads agree, and the read
// alone says it may not be vouched for by that.
TEST(SettleReadsOnTheSimulatedDumper, AStuckLineIsNotVouchedForByTheSecondRead) {
    const Image rom = test::patterned_bytes(1u << 20);
    sim::SimDumper dumper(sim::Console::MD, rom, "SIM", {});
    sim::SimFaults faults;
    faults.stuck_data_line = sim::StuckLine{11, true};
    dumper.set_faults(faults);
    const Image first = read_whole(dumper, rom.size());
    const Image second = read_whole(dumper, rom.size());
    ASSERT_EQ(first, second);
    ASSERT_NE(first, rom);
    const std::vector<Suspect> alone = check_single_read(Console::MD, first.data(), rom.size());
    ASSERT_EQ(alone.size(), 1u);
    EXPECT_EQ(alone[0].line, "D11");
    EXPECT_EQ(alone[0].direction, FlipDirection::StuckAt1);
    EXPECT_FALSE(second_read_can_vouch(alone));
}

}  // namespace
}  // namespace kestrel
