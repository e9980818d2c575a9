// Settling the pieces in which two reads differed, over a cartridge model whose reads a
// test scripts and over the simulated dumper with a dirty or a stuck contact.

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "operations/contact_diagnosis.h"
#include "operations/settle_reads.h"
#include "operations/single_read_check.h"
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
    // Piece 0's third read agrees with its second; piece 2's second read was the wrong one,
    // so its third and fourth reads are the two that agree.
    EXPECT_EQ(result.rereads, 3u);
}

TEST(SettleReads, TheValueMostReadsGaveWins) {
    // The first read is wrong; the re-reads alternate wrong, right, right.
    ScriptedCartridge cartridge{test::patterned_bytes(4096)};
    Image first = cartridge.good;
    Image second = cartridge.good;
    first[10] = 0x55;
    second[10] = 0x66;
    cartridge.disturb = [](unsigned read, std::uint32_t, std::uint8_t* bytes, std::uint32_t) {
        if (read == 1)
            bytes[10] = 0x77;
    };
    const SettleResult result =
        settle_reads(first.data(), second.data(), 4096, cartridge.reader(), {1024, 8, 1});
    ASSERT_EQ(result.outcome, SettleOutcome::Settled);
    EXPECT_EQ(result.image, cartridge.good);
    EXPECT_EQ(result.rereads, 3u);
    EXPECT_EQ(result.pieces, 1u);
}

TEST(SettleReads, APieceThatNeverReadsTheSameTwiceIsNotSettled) {
    ScriptedCartridge cartridge{test::patterned_bytes(8192)};
    Image first = cartridge.good;
    Image second = cartridge.good;
    second[5000] ^= 1;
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
