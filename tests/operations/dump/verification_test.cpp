// What vouches for a dump, and the second read when nothing does: a DAT hit reads the
// cartridge once; an unknown image is read twice and kept only when both reads agree.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "catalog/dat_library.h"
#include "device/checksums.h"
#include "device/image_hashes.h"
#include "operations/dump/dump.h"
#include "tests/operations/operation_rig.h"
#include "tests/sim/sim_fixtures.h"

namespace kestrel::test {
namespace {

using sim::testing::patterned_rom;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

constexpr std::uint32_t kSize = 256 * 1024;
const std::vector<std::uint8_t> kOldFile = {'o', 'l', 'd'};

std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

// A DAT in the clrmamepro text format that lists one MD image.
DatLibrary dat_listing(const OperationRig& rig, std::uint32_t size, std::uint32_t crc) {
    const std::string path = rig.path("md.dat");
    std::ofstream(path) << "clrmamepro ( name \"Sega - Mega Drive\" version 20261216 )\n"
                        << "game ( name \"Kestrel Test\" rom ( name \"Kestrel Test.md\" size "
                        << size << " crc " << hex(crc).substr(2) << " ) )\n";
    DatLibrary dats;
    dats.load(rig.path("no-folder"), {path});
    EXPECT_EQ(dats.dats().size(), 1u);
    return dats;
}

struct DumpRun {
    DumpResult result;
    std::vector<std::string> events;
    int first_reads = 0;
    int second_reads = 0;
};

DumpRun dump(OperationRig& rig, SecondRead mode, const DatLibrary* dats,
             CancelCheck canceled = {}) {
    EventLog log;
    DumpRequest request;
    request.console = Console::MD;
    request.rom_size = kSize;
    request.path = rig.path("game.md");
    request.second_read = mode;
    request.dats = dats;
    request.canceled = std::move(canceled);
    DumpRun run{dump_rom(request, log.sink()), log.texts};
    for (const auto& text : run.events) {
        run.first_reads += text.rfind("PieceRead", 0) == 0;
        run.second_reads += text.rfind("SecondPieceRead", 0) == 0;
    }
    return run;
}

TEST(Verification, SourcesAndTheSecondRead) {
    const auto rom = patterned_rom(kSize);
    const std::uint32_t crc = crc32(rom.data(), kSize);
    const std::string saved = "ImageSaved " + hex(kSize) + " crc " + hex(crc);
    const struct {
        const char* name;
        bool in_dat;
        SecondRead mode;
        int second_reads;
        std::vector<std::string> last_events;
    } cases[] = {
        {"a DAT hit reads once",
         true,
         SecondRead::WhenUnverified,
         0,
         {saved, "Checksum no header",
          "DatVerified Kestrel Test / Kestrel Test.md (Sega - Mega "
          "Drive 20261216, crc32)",
          "DumpVouched dat"}},
        {"nothing vouches: read twice, alike",
         false,
         SecondRead::WhenUnverified,
         2,
         {saved, "Checksum no header", "DumpVouched second read"}},
        {"second read switched off",
         false,
         SecondRead::Never,
         0,
         {saved, "Checksum no header", "DumpVouched nothing"}},
        {"second read forced over a DAT hit",
         true,
         SecondRead::Always,
         2,
         {saved, "Checksum no header",
          "DatVerified Kestrel Test / Kestrel Test.md (Sega - Mega "
          "Drive 20261216, crc32)",
          "DumpVouched dat"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OperationRig rig(sim::Console::MD, rom);
        const DatLibrary dats = dat_listing(rig, kSize, c.in_dat ? crc : crc ^ 1);
        const DumpRun run = dump(rig, c.mode, &dats);
        EXPECT_EQ(run.result.outcome, DumpOutcome::Saved);
        EXPECT_EQ(run.first_reads, 2);
        EXPECT_EQ(run.second_reads, c.second_reads);
        EXPECT_EQ(
            std::count(run.events.begin(), run.events.end(), "SecondReadStarted " + hex(kSize)),
            c.second_reads ? 1 : 0);
        ASSERT_GE(run.events.size(), c.last_events.size());
        EXPECT_THAT(
            std::vector<std::string>(run.events.end() - c.last_events.size(), run.events.end()),
            ElementsAreArray(c.last_events));
        EXPECT_EQ(file_bytes(rig.path("game.md")), rom);
    }
}

// A second read begins before the first read's hashes are done when it is asked for every
// time, and after them when the checks decide on it: either way the history keeps the hashes
// of the whole first read, and the events are the same.
const SecondRead kBothWays[] = {SecondRead::WhenUnverified, SecondRead::Always};

TEST(Verification, UnstableCartridgeSavesNothing) {
    const std::vector<std::uint8_t> rom = patterned_rom(kSize);
    for (const SecondRead mode : kBothWays) {
        SCOPED_TRACE(static_cast<int>(mode));
        OperationRig rig(sim::Console::MD, rom);
        sim::SimFaults faults;
        faults.unstable_reads = 4096;  // a bit flips in one byte of every 4096, changing by read
        rig.dumper().set_faults(faults);
        write_bytes(rig.path("game.md"), kOldFile);

        const DumpRun run = dump(rig, mode, nullptr);

        EXPECT_EQ(run.result.outcome, DumpOutcome::Unstable);
        ASSERT_FALSE(run.events.empty());
        // Every read flips one byte in each 4096, a different one each read: the two reads of
        // a piece differ in two bytes of every 4096, 128 over the image, the first in the
        // first 4096 bytes.
        unsigned count = 0;
        unsigned first = 0;
        ASSERT_EQ(std::sscanf(run.events.back().c_str(), "SecondReadDiffers %u from 0x%x", &count,
                              &first),
                  2)
            << run.events.back();
        EXPECT_EQ(count, 128u);
        EXPECT_LT(first, 4096u);
        ASSERT_TRUE(run.result.record.has_value());
        ASSERT_TRUE(run.result.record->hashes.has_value());
        EXPECT_EQ(run.result.record->hashes->sha1.size(), 40u);
        EXPECT_EQ(run.result.record->differing_bytes, 128u);
        EXPECT_EQ(file_bytes(rig.path("game.md")), kOldFile);
        EXPECT_THAT(rig.folder_entries(), ElementsAre("game.md"));
    }
}

TEST(Verification, CancelDuringTheSecondReadSavesNothing) {
    const std::vector<std::uint8_t> rom = patterned_rom(kSize);
    const ImageHashes whole = hash_image(rom.data(), rom.size());
    for (const SecondRead mode : kBothWays) {
        SCOPED_TRACE(static_cast<int>(mode));
        OperationRig rig(sim::Console::MD, rom);
        write_bytes(rig.path("game.md"), kOldFile);
        int pieces = 0;
        const DumpRun run = dump(rig, mode, nullptr, [&] { return ++pieces == 3; });
        EXPECT_EQ(run.result.outcome, DumpOutcome::Canceled);
        EXPECT_THAT(run.events.back(), "DumpCanceled");
        EXPECT_EQ(run.second_reads, 1);
        // The first read was whole: the history keeps its hashes.
        ASSERT_TRUE(run.result.record.has_value());
        ASSERT_TRUE(run.result.record->hashes.has_value());
        EXPECT_EQ(run.result.record->hashes->md5, whole.md5);
        EXPECT_EQ(run.result.record->failure, "canceled");
        EXPECT_EQ(file_bytes(rig.path("game.md")), kOldFile);
        EXPECT_THAT(rig.folder_entries(), ElementsAre("game.md"));
    }
}

}  // namespace
}  // namespace kestrel::test
