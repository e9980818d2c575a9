// Dumping in the core: the events of MD and SMS dumps, what reaches the image file, and that
// a dump that does not finish leaves the path as it was.

#include "operations/dump/dump.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include "device/checksums.h"
#include "sim/sim_dumper.h"
#include "tests/operations/operation_rig.h"
#include "tests/sim/sim_fixtures.h"

namespace kestrel::test {
namespace {

using sim::testing::patterned_rom;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Sizes below are multiples of this, so 128 * kKiB is 0x20000, the largest MD piece in the
// expected events, and 16 * kKiB is 0x4000, the SMS one.
constexpr std::uint32_t kKiB = 1024;
const std::vector<std::uint8_t> kOldFile = {'o', 'l', 'd'};

// Lowercase and without leading zeros, to match the event texts exactly: 99792 gives 0x185d0.
std::string hex(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%x", value);
    return text;
}

// Runs one dump with the second read turned off, so the expected events hold a single pass over
// the cartridge and an image that nothing vouches for is still saved. An empty cancel check lets
// the dump run to its end.
DumpResult dump(Console console, std::uint32_t size, const std::string& path, EventLog& log,
                CancelCheck canceled = {}) {
    DumpRequest request;
    request.console = console;
    request.rom_size = size;
    request.path = path;
    request.canceled = std::move(canceled);
    request.second_read = SecondRead::Never;
    return dump_rom(request, log.sink());
}

// The request and the simulated dumper have separate console enums. Everything but MD maps to SMS,
// so a third console in a table needs its own branch here.
sim::Console sim_console(Console console) {
    return console == Console::MD ? sim::Console::MD : sim::Console::SMS;
}

// Checks the events, the saved bytes, the CRC-32 and the commands the dumper received. The pieces
// are written out by hand, while the start, save and verdict events are built from the size and
// the CRC in the loop.
TEST(Dump, ReadsEveryPieceAndSavesTheImage) {
    const struct {
        const char* name;
        Console console;
        std::uint32_t rom_size;
        // Differs from rom_size in one case: 99792 bytes (0x185d0) of a 256 KiB cartridge. That is
        // less than one 0x20000 piece, so a single short read is expected.
        std::uint32_t dump_size;
        // SMS pieces stay 0x4000 long even when the image is smaller. The 8 KiB case reads 0xc000
        // bytes through three windows against a total of 0x2000, and the file must still hold just
        // 8 KiB.
        std::vector<std::string> pieces;
        // An empty list means the dumper must receive no command. Up to 48 KiB the three windows
        // are enough; at 64 KiB one command is expected for each of the four banks, its last value
        // running from 0 to 3.
        std::vector<sim::SimCommand> commands;
    } cases[] = {
        {"MD in 128 KiB pieces",
         Console::MD,
         384 * kKiB,
         384 * kKiB,
         {"PieceRead 0x0+0x20000/0x60000", "PieceRead 0x20000+0x20000/0x60000",
          "PieceRead 0x40000+0x20000/0x60000"},
         {}},
        {"MD size that is not whole pieces",
         Console::MD,
         256 * kKiB,
         99792,
         {"PieceRead 0x0+0x185d0/0x185d0"},
         {}},
        {"SMS 8 KiB through the three windows",
         Console::SMS,
         8 * kKiB,
         8 * kKiB,
         {"PieceRead 0x0+0x4000/0x2000", "PieceRead 0x4000+0x4000/0x2000",
          "PieceRead 0x8000+0x4000/0x2000"},
         {}},
        {"SMS 48 KiB through the three windows",
         Console::SMS,
         48 * kKiB,
         48 * kKiB,
         {"PieceRead 0x0+0x4000/0xc000", "PieceRead 0x4000+0x4000/0xc000",
          "PieceRead 0x8000+0x4000/0xc000"},
         {}},
        {"SMS 64 KiB bank by bank",
         Console::SMS,
         64 * kKiB,
         64 * kKiB,
         {"PieceRead 0x0+0x4000/0x10000", "PieceRead 0x4000+0x4000/0x10000",
          "PieceRead 0x8000+0x4000/0x10000", "PieceRead 0xc000+0x4000/0x10000"},
         {{0x0613, 2 * 0xFFFF, 0},
          {0x0613, 2 * 0xFFFF, 1},
          {0x0613, 2 * 0xFFFF, 2},
          {0x0613, 2 * 0xFFFF, 3}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto rom = patterned_rom(c.rom_size);
        OperationRig rig(sim_console(c.console), rom);
        EventLog log;
        const DumpResult result = dump(c.console, c.dump_size, rig.path("game.bin"), log);

        // Only the first dump_size bytes of the cartridge belong in the file, and the CRC is taken
        // over the same range.
        const std::vector<std::uint8_t> image(rom.begin(), rom.begin() + c.dump_size);
        const std::uint32_t crc = crc32(image.data(), c.dump_size);
        std::vector<std::string> events = {"DumpStarted " + hex(c.dump_size)};
        events.insert(events.end(), c.pieces.begin(), c.pieces.end());
        events.push_back("ImageSaved " + hex(c.dump_size) + " crc " + hex(crc));
        events.push_back("Checksum no header");
        events.push_back("DumpVouched nothing");
        // Matches order and count, so an additional event such as a second read fails the test
        // too.
        EXPECT_THAT(log.texts, ElementsAreArray(events));
        EXPECT_EQ(result.outcome, DumpOutcome::Saved);
        EXPECT_EQ(result.hashes.crc32, crc);
        EXPECT_EQ(file_bytes(rig.path("game.bin")), image);
        EXPECT_THAT(rig.dumper().commands(), ElementsAreArray(c.commands));
        // The image must be alone in its folder, with no temporary file left beside it.
        EXPECT_THAT(rig.folder_entries(), ElementsAre("game.bin"));
    }
}

// Each case stops the dump partway, by a fault or by the cancel check, with an older file already
// at the path. That file must survive, and the record must name the failure without giving hashes.
TEST(Dump, UnfinishedDumpsLeaveTheOldFileAsItWas) {
    const struct {
        const char* name;
        Console console;
        // The first value is how many reads succeed before one fails: 1 puts the MD failure at
        // 0x20000, 2 puts the SMS failure at 2 * 0x4000 = 0x8000. The bank case sets the second
        // value instead and fails at 0x0, before any piece.
        sim::SimFaults faults;
        int cancel_after_pieces;  // -1: never
        std::vector<std::string> last_events;
        DumpOutcome outcome;
    } cases[] = {
        {"MD read fails",
         Console::MD,
         {1, false, false},
         -1,
         {"PieceRead 0x0+0x20000/0x40000", "ReadFailed 0x20000"},
         DumpOutcome::ReadFailed},
        {"SMS read fails",
         Console::SMS,
         {2, false, false},
         -1,
         {"PieceRead 0x4000+0x4000/0x40000", "ReadFailed 0x8000"},
         DumpOutcome::ReadFailed},
        {"SMS bank cannot be selected",
         Console::SMS,
         {std::nullopt, true, false},
         -1,
         {"DumpStarted 0x40000", "ReadFailed 0x0"},
         DumpOutcome::ReadFailed},
        {"MD cancel after the first piece",
         Console::MD,
         {},
         1,
         {"PieceRead 0x0+0x20000/0x40000", "DumpCanceled"},
         DumpOutcome::Canceled},
        {"SMS cancel after the third bank",
         Console::SMS,
         {},
         3,
         {"PieceRead 0x8000+0x4000/0x40000", "DumpCanceled"},
         DumpOutcome::Canceled},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        OperationRig rig(sim_console(c.console), patterned_rom(256 * kKiB));
        rig.dumper().set_faults(c.faults);
        write_bytes(rig.path("game.bin"), kOldFile);
        EventLog log;
        // Counts the calls of the cancel check, which the expected events place once after each
        // piece. It rises from 0, so it does not meet the -1 of the fault cases.
        int pieces = 0;
        const DumpResult result = dump(c.console, 256 * kKiB, rig.path("game.bin"), log,
                                       [&] { return ++pieces == c.cancel_after_pieces; });

        // Must be fatal: with fewer events than expected, the subtraction from end() below would
        // leave the vector.
        ASSERT_GE(log.texts.size(), c.last_events.size());
        EXPECT_THAT(
            std::vector<std::string>(log.texts.end() - c.last_events.size(), log.texts.end()),
            ElementsAreArray(c.last_events));
        EXPECT_EQ(result.outcome, c.outcome);
        EXPECT_EQ(file_bytes(rig.path("game.bin")), kOldFile);
        EXPECT_THAT(rig.folder_entries(), ElementsAre("game.bin"));
        // No hash of a part of the image, in the result, the events or the history.
        EXPECT_EQ(result.hashes.crc32, 0u);
        EXPECT_EQ(result.hashes.md5, "");
        EXPECT_EQ(result.hashes.sha1, "");
        EXPECT_EQ(result.hashes.sha256, "");
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        for (const std::string& text : log.texts)
            EXPECT_EQ(text.rfind("ImageSaved", 0), std::string::npos) << text;
        ASSERT_TRUE(result.record.has_value());
        EXPECT_FALSE(result.record->hashes.has_value());
        EXPECT_EQ(result.record->failure,
                  c.outcome == DumpOutcome::Canceled ? "canceled" : "read_failed");
    }
}

// The path is judged when saving, so both pieces are read before SaveFailed arrives. A folder at
// the path and a missing parent folder must give different causes.
TEST(Dump, PathThatCannotBeWrittenIsReportedAfterTheReads) {
    OperationRig rig(sim::Console::MD, patterned_rom(256 * kKiB));
    std::filesystem::create_directory(rig.path("folder"));
    EventLog log;
    const DumpResult result = dump(Console::MD, 256 * kKiB, rig.path("folder"), log);
    EXPECT_THAT(log.texts,
                ElementsAre("DumpStarted 0x40000", "PieceRead 0x0+0x20000/0x40000",
                            "PieceRead 0x20000+0x20000/0x40000", "SaveFailed IsAFolder"));
    EXPECT_EQ(result.outcome, DumpOutcome::SaveFailed);
    EXPECT_THAT(rig.folder_entries(), ElementsAre("folder"));

    EventLog missing;
    dump(Console::MD, 256 * kKiB, rig.path("missing/game.md"), missing);
    EXPECT_EQ(missing.texts.back(), "SaveFailed NoSuchFolder");
}

// A rig built without a console and ROM has no dumper. The dump must end before DumpStarted and
// before any file is created.
TEST(Dump, NoDumperReportsOnlyThatAndWritesNothing) {
    OperationRig rig;
    EventLog log;
    const DumpResult result = dump(Console::SMS, 256 * kKiB, rig.path("game.sms"), log);
    EXPECT_THAT(log.texts, ElementsAre("DeviceNotFound"));
    EXPECT_EQ(result.outcome, DumpOutcome::NoDevice);
    EXPECT_TRUE(rig.folder_entries().empty());
}

}  // namespace
}  // namespace kestrel::test
