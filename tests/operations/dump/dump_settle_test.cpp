// A dump whose reads differ on the simulated dumper with a dirty contact: the reads are
// diagnosed, the pieces that differed are read again until they settle, and the settled image
// is saved only when its checksum vouches for it. A stuck data line reads the same twice and is
// not vouched for by the second read.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "cartridge/md_checksum.h"
#include "operations/dump/dump.h"
#include "tests/cartridge/header_fixtures.h"
#include "tests/operations/operation_rig.h"
#include "tests/sim/sim_fixtures.h"

namespace kestrel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr std::uint32_t kSize = 1u << 20;
const std::vector<std::uint8_t> kOldFile = {'o', 'l', 'd'};

// A synthetic MD image with its header's checksum right.
std::vector<std::uint8_t> md_rom() {
    std::vector<std::uint8_t> image = md_image(kSize);
    put_be32(image, 0x1A4, kSize - 1);
    put_be16(image, 0x18E, md_checksum(image.data(), kSize));
    return image;
}

struct SettleRun {
    DumpResult result;
    std::vector<std::string> events;
};

SettleRun dump(OperationRig& rig, const sim::SimFaults& faults) {
    rig.dumper().set_faults(faults);
    write_bytes(rig.path("game.md"), kOldFile);
    EventLog log;
    DumpRequest request;
    request.console = Console::MD;
    request.rom_size = kSize;
    request.path = rig.path("game.md");
    return {dump_rom(request, log.sink()), log.texts};
}

// The events that do not report a piece read.
std::vector<std::string> reports(const std::vector<std::string>& events) {
    std::vector<std::string> kept;
    std::copy_if(events.begin(), events.end(), std::back_inserter(kept),
                 [](const std::string& e) { return e.find("PieceRead") == std::string::npos; });
    return kept;
}

sim::SimFaults dirty_d3() {
    sim::SimFaults faults;
    faults.dirty_data_line = sim::DirtyLine{3, 0.0002};  // about 100 words of 512 Ki a read
    return faults;
}

TEST(DumpSettle, DirtyDataLineSettlesToTheExactImageTheChecksumVouchesFor) {
    const std::vector<std::uint8_t> rom = md_rom();
    OperationRig rig(sim::Console::MD, rom);
    const SettleRun run = dump(rig, dirty_d3());

    ASSERT_EQ(run.result.outcome, DumpOutcome::Saved);
    EXPECT_EQ(file_bytes(rig.path("game.md")), rom);
    const std::vector<std::string> events = reports(run.events);
    ASSERT_GE(events.size(), 7u);
    EXPECT_EQ(events[0], "DumpStarted 0x100000");
    EXPECT_EQ(events[1], "SecondReadStarted 0x100000");
    EXPECT_EQ(events[2], "ReadsDiagnosed D3 A29");
    EXPECT_THAT(events[3], StartsWith("ReadsSettled "));
    EXPECT_THAT(events[4], StartsWith("ImageSaved 0x100000"));
    EXPECT_THAT(events[5], StartsWith("Checksum matches"));
    EXPECT_EQ(events.back(), "DumpVouched checksum");
    ASSERT_TRUE(run.result.record.has_value());
    const DumpRecord& record = *run.result.record;
    EXPECT_TRUE(record.settled);
    EXPECT_GT(record.settle_pieces, 0u);
    EXPECT_GE(record.settle_rereads, record.settle_pieces);
    EXPECT_EQ(record.second_read, RecordedSecondRead::Differing);
    ASSERT_EQ(record.suspects.size(), 1u);
    EXPECT_EQ(record.suspects[0].line, "D3");
    EXPECT_EQ(record.vouched_by, DumpWitness::InternalChecksum);
    ASSERT_TRUE(record.hashes.has_value());
    EXPECT_EQ(record.hashes->crc32, run.result.hashes.crc32);
    EXPECT_THAT(rig.folder_entries(), ElementsAre("game.md"));
}

TEST(DumpSettle, SettledImageNothingVouchesForIsNotSaved) {
    // No header: the vote settles the reads, but nothing knows the image.
    OperationRig rig(sim::Console::MD, sim::testing::patterned_rom(kSize));
    const SettleRun run = dump(rig, dirty_d3());

    EXPECT_EQ(run.result.outcome, DumpOutcome::Unstable);
    const std::vector<std::string> events = reports(run.events);
    ASSERT_EQ(events.size(), 5u);
    EXPECT_THAT(events[2], StartsWith("ReadsDiagnosed"));
    EXPECT_THAT(events[3], StartsWith("ReadsSettled "));
    EXPECT_THAT(events[4], StartsWith("SecondReadDiffers "));
    ASSERT_TRUE(run.result.record.has_value());
    EXPECT_TRUE(run.result.record->settled);
    EXPECT_FALSE(run.result.record->vouched_by.has_value());
    EXPECT_EQ(file_bytes(rig.path("game.md")), kOldFile);
    EXPECT_THAT(rig.folder_entries(), ElementsAre("game.md"));
}

TEST(DumpSettle, ReadsThatNeverAgreeSaveNothing) {
    OperationRig rig(sim::Console::MD, md_rom());
    sim::SimFaults faults;
    // Every read flips a bit in every third byte, another byte and bit each read: no two
    // reads in a row agree on any word.
    faults.unstable_reads = 3;
    const SettleRun run = dump(rig, faults);

    EXPECT_EQ(run.result.outcome, DumpOutcome::Unstable);
    const std::vector<std::string> events = reports(run.events);
    ASSERT_EQ(events.size(), 5u);
    EXPECT_THAT(events[2], StartsWith("ReadsDiagnosed"));
    EXPECT_EQ(events[3], "ReadsNotSettled 6 of 1 at 0x0");
    EXPECT_THAT(events[4], StartsWith("SecondReadDiffers "));
    EXPECT_FALSE(run.result.record->settled);
    EXPECT_EQ(file_bytes(rig.path("game.md")), kOldFile);
}

TEST(DumpSettle, StuckDataLineIsNotVouchedForByTheSecondRead) {
    OperationRig rig(sim::Console::MD, md_rom());
    sim::SimFaults faults;
    faults.stuck_data_line = sim::StuckLine{11, true};
    const SettleRun run = dump(rig, faults);

    EXPECT_EQ(run.result.outcome, DumpOutcome::Unstable);
    const std::vector<std::string> events = reports(run.events);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[1], "SecondReadStarted 0x100000");
    EXPECT_THAT(events[2], HasSubstr("ReadsAgreeDiagnosed D11"));
    ASSERT_TRUE(run.result.record.has_value());
    EXPECT_EQ(run.result.record->second_read, RecordedSecondRead::Equal);
    ASSERT_FALSE(run.result.record->suspects.empty());
    EXPECT_EQ(run.result.record->suspects[0].kind, SuspectKind::StuckData);
    EXPECT_FALSE(run.result.record->vouched_by.has_value());
    EXPECT_EQ(file_bytes(rig.path("game.md")), kOldFile);
    EXPECT_THAT(rig.folder_entries(), ElementsAre("game.md"));
}

}  // namespace
}  // namespace kestrel::test
