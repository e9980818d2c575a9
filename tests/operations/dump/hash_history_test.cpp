// A dump's hashes, a DAT entry whose CRC-32 alone agrees (a forged CRC-32) treated as
// nothing vouching, and the dump history: appended one line a dump, read newest first, a
// damaged line skipped and counted.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

#include "catalog/dat_library.h"
#include "device/image_hashes.h"
#include "operations/dump/dump.h"
#include "operations/dump/dump_history.h"
#include "operations/dump/retroachievements_hash.h"
#include "tests/operations/operation_rig.h"
#include "tests/sim/sim_fixtures.h"
#include "tests/support/key_window.h"

namespace kestrel::test {
namespace {

using ::testing::ElementsAre;

// 256 KiB is 0x40000, the size in the SecondReadStarted texts below.
constexpr std::uint32_t kSize = 256 * 1024;

// Eight digits with leading zeros, as in 0badf00d for 0x0badf00d; the buffer of nine leaves room
// for the terminating zero.
std::string crc_text(std::uint32_t crc) {
    char text[9];
    std::snprintf(text, sizeof text, "%08x", crc);
    return text;
}

// A DAT in the clrmamepro text format listing one MD image by size, CRC-32 and SHA-1.
DatLibrary dat_listing(const OperationRig& rig, const ImageHashes& hashes) {
    // The DAT goes into the rig's own folder, next to where the image will be saved. The stream is
    // a temporary, so it is flushed and closed at the end of its statement, before load() opens
    // the file.
    const std::string path = rig.path("md.dat");
    std::ofstream(path) << "clrmamepro ( name \"Sega - Mega Drive\" version 3 )\n"
                        << "game ( name \"Real Game\" rom ( name \"Real Game.md\" size " << kSize
                        << " crc " << crc_text(hashes.crc32) << " sha1 " << hashes.sha1 << " ) )\n";
    DatLibrary dats;
    // The folder argument names a path that is not created, so the one DAT expected comes from the
    // explicit list.
    dats.load(rig.path("no-folder"), {path});
    EXPECT_EQ(dats.dats().size(), 1u);
    return dats;
}

// Keeps a copy of the event texts with the result, since the log itself ends with the helper that
// made it.
struct Dumped {
    DumpResult result;
    std::vector<std::string> events;
};

// Leaves second_read at its default, so whether a second read happens depends on what vouches for
// the image. A null dats runs the dump without a DAT; otherwise the library is borrowed and must
// outlive the call.
Dumped dump(OperationRig& rig, const DatLibrary* dats) {
    EventLog log;
    DumpRequest request;
    request.console = Console::MD;
    request.rom_size = kSize;
    request.path = rig.path("game.md");
    request.dats = dats;
    // Braced initializers are evaluated left to right, so the dump has filled the log before its
    // texts are copied. Swapping the members of Dumped would copy an empty log.
    return {dump_rom(request, log.sink()), log.texts};
}

// Compares whole texts and ignores position; tests that care about the last event look at back()
// instead.
bool has(const std::vector<std::string>& events, const std::string& text) {
    return std::find(events.begin(), events.end(), text) != events.end();
}

// Compares all four hashes with ones computed directly from the ROM. With no DAT and no header to
// vouch for the image, the dump reads twice, and the fault-free simulator makes the recorded
// second read Equal.
TEST(DumpHashes, TheImageHashesAreThoseOfTheCartridge) {
    const auto rom = sim::testing::patterned_rom(kSize);
    OperationRig rig(sim::Console::MD, rom);
    const Dumped run = dump(rig, nullptr);
    ASSERT_EQ(run.result.outcome, DumpOutcome::Saved);
    const ImageHashes expected = hash_image(rom.data(), rom.size());
    EXPECT_EQ(run.result.hashes.crc32, expected.crc32);
    EXPECT_EQ(run.result.hashes.md5, expected.md5);
    EXPECT_EQ(run.result.hashes.sha1, expected.sha1);
    EXPECT_EQ(run.result.hashes.sha256, expected.sha256);
    ASSERT_TRUE(run.result.record);
    EXPECT_EQ(run.result.record->outcome, RecordedOutcome::Saved);
    EXPECT_EQ(run.result.record->second_read, RecordedSecondRead::Equal);
    EXPECT_EQ(run.result.record->hashes->sha256, expected.sha256);
    EXPECT_TRUE(std::filesystem::path(run.result.record->path).is_absolute());
}

// The function takes hashes that are already computed, so the image need not be read again. The
// two inputs check that the MD5 comes through unchanged, for empty data too.
TEST(DumpHashes, RetroAchievementsHashIsTheWholeFilesMd5) {
    // RFC 1321's check values: MD5 of "" and of "abc".
    EXPECT_EQ(retroachievements_hash(hash_image("", 0)), "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_EQ(retroachievements_hash(hash_image("abc", 3)), "900150983cd24fb0d6963f7d28e17f72");
}

// Dumps the listed image and then a forged one against the same DAT entry. Size and CRC-32 agree
// both times, so only the SHA-1 can tell the two apart.
TEST(DumpHashes, Sha1DecidesAndAForgedCrcVerifiesNothing) {
    const auto real = sim::testing::patterned_rom(kSize);
    auto forged = real;
    // One flipped bit makes the content differ; forge_crc32 then alters the buffer in place until
    // its CRC-32 equals that of the real image. The size stays the same.
    forged[0x1234] ^= 0x40;
    forge_crc32(forged.data(), forged.size(), hash_image(real.data(), real.size()).crc32);
    const ImageHashes listed = hash_image(real.data(), real.size());

    {
        // The genuine image: a SHA-1 match vouches for it, so the second read is skipped.
        OperationRig rig(sim::Console::MD, real);
        const DatLibrary dats = dat_listing(rig, listed);
        const Dumped run = dump(rig, &dats);
        ASSERT_EQ(run.result.outcome, DumpOutcome::Saved);
        EXPECT_TRUE(
            has(run.events, "DatVerified Real Game / Real Game.md (Sega - Mega Drive 3, sha1)"));
        EXPECT_EQ(run.events.back(), "DumpVouched dat");
        EXPECT_FALSE(has(run.events, "SecondReadStarted 0x40000"));
    }
    {
        // The forged cartridge against the real image's entry. The conflict must be reported, but
        // it does not stop the save.
        OperationRig rig(sim::Console::MD, forged);
        const DatLibrary dats = dat_listing(rig, listed);
        const Dumped run = dump(rig, &dats);
        ASSERT_EQ(run.result.outcome, DumpOutcome::Saved);
        EXPECT_EQ(run.result.hashes.crc32, listed.crc32);
        EXPECT_TRUE(has(run.events, "DatConflict Real Game (Sega - Mega Drive 3) sha1"));
        // As with an image nothing vouches for: read a second time.
        EXPECT_TRUE(has(run.events, "SecondReadStarted 0x40000"));
        // The second read vouches only that the cartridge reads the same twice. It does not make
        // the image the listed one, so the record below holds a conflict and no DAT match.
        EXPECT_EQ(run.events.back(), "DumpVouched second read");
        ASSERT_TRUE(run.result.record);
        EXPECT_FALSE(run.result.record->dat);
        ASSERT_EQ(run.result.record->conflicts.size(), 1u);
        EXPECT_EQ(run.result.record->conflicts[0].hash, DatHash::Sha1);
    }
}

// Unlike a failed read or a canceled dump, which do leave a record, a dump without a device has
// nothing to record.
TEST(DumpHashes, ADumpThatFindsNoDumperIsNotRecorded) {
    OperationRig rig;
    const Dumped run = dump(rig, nullptr);
    EXPECT_EQ(run.result.outcome, DumpOutcome::NoDevice);
    EXPECT_FALSE(run.result.record);
}

// A saved, DAT-verified dump with filler hashes of the proper lengths: 32, 40 and 64 hex digits
// for MD5, SHA-1 and SHA-256. The second read, suspects and settle counts keep their defaults,
// which the round trip must preserve as well.
DumpRecord sample_record(const std::string& path, const std::string& time) {
    DumpRecord record;
    record.time = time;
    record.console = Console::SMS;
    record.path = path;
    record.size = 131072;
    record.hashes =
        ImageHashes{0x0badf00d, std::string(32, 'a'), std::string(40, 'b'), std::string(64, 'c')};
    record.serial = "7001";
    record.dat = DatVerified{"Game", "Game.sms", "Sega - Master System", "5", DatHash::Sha1};
    record.vouched_by = DumpWitness::Dat;
    record.outcome = RecordedOutcome::Saved;
    record.dumper_label = "DUMPER";
    record.dumper_firmware = "FW 1.0";
    record.kestrel_version = "9.9.9";
    return record;
}

// Writes a plain and a heavily filled record and reads both back. The data folder does not exist
// at first, so the first append has to create it.
TEST(DumpHistory, AppendedLinesReadBackNewestFirst) {
    OperationRig rig;
    const std::filesystem::path file = std::filesystem::path(rig.path("data")) / "dumps.jsonl";
    ASSERT_TRUE(append_dump_record(file, sample_record("/roms/one.sms", "2026-01-01T00:00:00Z")));
    // Starts from the saved sample and turns it into an unstable dump. The numbers all differ (3,
    // 0x80, 41, 9, 4), so two fields swapped in writing or reading would show.
    DumpRecord failed = sample_record("/roms/two.sms", "2026-01-02T00:00:00Z");
    failed.outcome = RecordedOutcome::Unstable;
    failed.second_read = RecordedSecondRead::Differing;
    failed.differing_bytes = 3;
    failed.first_difference = 0x80;
    failed.dat.reset();
    failed.conflicts = {DatConflictFound{"Other", "o.sms", "Set", "2", DatHash::Md5}};
    failed.vouched_by.reset();
    Suspect d3;
    d3.line = "D3";
    d3.contact = "A29";
    d3.lane = "odd";
    d3.count = 41;
    d3.confidence = Confidence::High;
    failed.suspects = {d3};
    failed.settle_rereads = 9;
    failed.settle_pieces = 4;
    ASSERT_TRUE(append_dump_record(file, failed));

    const DumpHistory history = read_dump_history(file);
    EXPECT_TRUE(history.readable);
    EXPECT_EQ(history.damaged_lines, 0u);
    ASSERT_EQ(history.dumps.size(), 2u);
    // Appended last, so it comes first. The times rise in the same order as the appends.
    const DumpRecord& newest = history.dumps[0];
    EXPECT_EQ(newest.path, "/roms/two.sms");
    EXPECT_EQ(newest.outcome, RecordedOutcome::Unstable);
    EXPECT_EQ(newest.second_read, RecordedSecondRead::Differing);
    EXPECT_EQ(newest.differing_bytes, 3u);
    EXPECT_EQ(newest.first_difference, 0x80u);
    ASSERT_EQ(newest.conflicts.size(), 1u);
    EXPECT_EQ(newest.conflicts[0].hash, DatHash::Md5);
    ASSERT_EQ(newest.suspects.size(), 1u);
    EXPECT_EQ(newest.suspects[0].line, "D3");
    EXPECT_EQ(newest.suspects[0].contact, "A29");
    EXPECT_EQ(newest.suspects[0].lane, "odd");
    EXPECT_EQ(newest.suspects[0].count, 41u);
    EXPECT_EQ(newest.suspects[0].confidence, Confidence::High);
    EXPECT_EQ(newest.settle_rereads, 9u);
    EXPECT_EQ(newest.settle_pieces, 4u);
    // Nine rereads over four pieces were recorded without settling; the counts alone must not turn
    // this flag on.
    EXPECT_FALSE(newest.settled);
    const DumpRecord& oldest = history.dumps[1];
    EXPECT_TRUE(oldest.suspects.empty());
    EXPECT_EQ(oldest.settle_pieces, 0u);
    EXPECT_EQ(oldest.console, Console::SMS);
    EXPECT_EQ(oldest.hashes->crc32, 0x0badf00du);
    EXPECT_EQ(oldest.hashes->sha256, std::string(64, 'c'));
    EXPECT_EQ(oldest.dat->hash, DatHash::Sha1);
    EXPECT_EQ(oldest.vouched_by, DumpWitness::Dat);
    EXPECT_EQ(oldest.dumper_firmware, "FW 1.0");
    EXPECT_EQ(oldest.kestrel_version, "9.9.9");

    // Each record is one line of JSON.
    std::ifstream in(file);
    std::string line;
    int lines = 0;
    // Adds one for each line that opens and closes an object. A record spread over several lines
    // would have its braces on different lines and not be counted.
    while (std::getline(in, line))
        lines += line.front() == '{' && line.back() == '}';
    EXPECT_EQ(lines, 2);
}

// Two good records surround two bad lines. Reading must go on past the damage, keep the
// newest-first order and count both bad lines.
TEST(DumpHistory, ADamagedLineIsSkippedAndCounted) {
    OperationRig rig;
    const std::filesystem::path file = rig.path("dumps.jsonl");
    ASSERT_TRUE(append_dump_record(file, sample_record("/roms/one.sms", "2026-01-01T00:00:00Z")));
    // A crash cut a line short; a stray line of another kind.
    std::ofstream(file, std::ios::app) << "{\"time\": \"2026-01-02T00:00:00Z\", \"pa\n"
                                       << "[1, 2]\n";
    ASSERT_TRUE(append_dump_record(file, sample_record("/roms/three.sms", "2026-01-03T00:00:00Z")));

    const DumpHistory history = read_dump_history(file);
    EXPECT_EQ(history.damaged_lines, 2u);
    ASSERT_EQ(history.dumps.size(), 2u);
    EXPECT_EQ(history.dumps[0].path, "/roms/three.sms");
    EXPECT_EQ(history.dumps[1].path, "/roms/one.sms");
}

// The line has no suspects and no settle counts, nor several other fields such as the longer
// hashes. Absent keys must leave the defaults rather than make the parser reject the line, or
// older histories would count as damaged.
TEST(DumpHistory, ALineWrittenBeforeDiagnosesReadsWithoutThem) {
    const std::optional<DumpRecord> record = parse_dump_record(
        R"({"time": "2026-12-01T00:00:00Z", "console": "md", "path": "/roms/a.md", "size": 4,)"
        R"( "crc32": "0x0badf00d", "vouched_by": null, "second_read": {"result": "differing",)"
        R"( "differing_bytes": 2, "first_offset": 16}, "outcome": "unstable"})");
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->outcome, RecordedOutcome::Unstable);
    EXPECT_EQ(record->differing_bytes, 2u);
    EXPECT_TRUE(record->suspects.empty());
    EXPECT_EQ(record->settle_rereads, 0u);
    EXPECT_FALSE(record->settled);
}

TEST(DumpHistory, AHistoryThatCannotBeWrittenSaysWhy) {
    OperationRig rig;
    // A plain file takes the name of the data folder, so the folder cannot be created and the
    // first case fails with NoSuchFolder.
    std::ofstream(rig.path("data"), std::ios::binary) << "a file where the data folder goes";
    const struct {
        std::filesystem::path file;
        FileErrorKind cause;
    } cases[] = {
        {std::filesystem::path(rig.path("data")) / "dumps.jsonl", FileErrorKind::NoSuchFolder},
        {{}, FileErrorKind::NoSuchFolder},  // the system names no data folder
#ifdef _WIN32
        // Windows answers a folder opened as a file with "access denied".
        {rig.path(""), FileErrorKind::PermissionDenied},
#else
        {rig.path(""), FileErrorKind::IsAFolder},
#endif
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file.u8string());
        // Fresh for each case, so a cause left from the previous one cannot pass the check. This
        // call hands it over as a third argument, which the other tests leave out.
        FileError cause;
        EXPECT_FALSE(append_dump_record(
            c.file, sample_record("/roms/one.sms", "2026-01-01T00:00:00Z"), cause));
        EXPECT_EQ(cause.kind, c.cause);
    }
}

// Before the first dump there is no file, which counts as readable with no dumps, not as an error.
TEST(DumpHistory, AMissingFileIsAnEmptyHistory) {
    OperationRig rig;
    const DumpHistory history = read_dump_history(rig.path("none.jsonl"));
    EXPECT_TRUE(history.readable);
    EXPECT_TRUE(history.dumps.empty());
    EXPECT_EQ(history.damaged_lines, 0u);
}

// The form is 2026-01-01T00:00:00Z, 20 characters with T at index 10. The fatal size check
// protects the indexing after it.
TEST(DumpHistory, UtcTimeIsWrittenAsIso8601) {
    const std::string time = utc_time_now();
    ASSERT_EQ(time.size(), 20u);
    EXPECT_EQ(time[4], '-');
    EXPECT_EQ(time[10], 'T');
    EXPECT_EQ(time.back(), 'Z');
    // Four-digit years sort as text just as they do as numbers. The test needs a machine clock set
    // to 2024 or later.
    EXPECT_GE(time.substr(0, 4), "2024");
}

}  // namespace
}  // namespace kestrel::test
