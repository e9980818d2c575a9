// Read SRAM in the core: where the save memory is found on MD and SMS cartridges, the
// cartridges it refuses, what reaches the file in each layout, and the SMS mapper put back
// whatever happens.

#include "operations/saves/save_memory_read.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "device/checksums.h"
#include "operations/saves/save_vault.h"
#include "save_memory_rig.h"

namespace kestrel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Sizes below are written as multiples of this, so 8 * kKiB is 8192 bytes, or 0x2000 in the event
// texts.
constexpr std::uint32_t kKiB = 1024;
// The four mapper registers as every SMS read must leave them, whether it succeeds, finds no RAM
// or fails. The last one, 2, belongs at 0xFFFF, which the failure test checks as the final
// command.
const std::array<std::uint8_t, 4> kMapperStart = {0, 0, 1, 2};

// Runs one read against the rig. An empty name leaves the path empty, which asks for a vault
// version without a file. The md defaults stand for the panel: no EEPROM, 16 KiB of save memory,
// 128 KiB of ROM. The MD cases below use them when the header has no field.
SaveMemoryResult read_to(SaveMemoryRig& rig, Console console, const std::string& name,
                         SaveEventLog& log, SaveLayout layout = SaveLayout::Packed,
                         MdSaveSettings md = {false, 16 * kKiB, 128 * kKiB}) {
    SaveMemoryReadRequest request;
    request.console = console;
    request.md = md;
    request.layout = layout;
    request.path = name.empty() ? std::string() : rig.path(name);
    request.vault = rig.vault();
    request.history = rig.history();
    return read_save_memory(request, log.sink());
}

// Opens a new SaveVault on the rig's folder, so the list comes from what the operation stored
// there. The newest version is first.
std::vector<SaveVersion> versions(const SaveMemoryRig& rig) {
    return SaveVault(rig.vault()).versions().versions;
}

// Pairs what the header claims with where the simulator really puts the memory. The two are set
// separately, so a header read wrongly ends at the wrong place or size and the bytes do not match.
struct MdPlaceCase {
    const char* name;
    Bytes ra;  // the header's field; empty: the panel's settings
    sim::SimSaveMemory place;
};

// Goes from the header or the panel to the file, the CRC and the order of the first events.
TEST(ReadSaveMemory, FindsMdSaveMemoryWhereTheHeaderOrThePanelPutsIt) {
    // A single lane holds one save byte for two addresses: 0x200001 to 0x203FFF gives 0x3FFE / 2 +
    // 1 = 8192 bytes, and 0x200000 to 0x200FFE gives 2048. With both lanes 0x200000 to 0x207FFF
    // gives 32768. The second case has an even start with odd bytes, so the parity of the start
    // cannot decide the lane.
    const MdPlaceCase cases[] = {
        {"odd bytes from the header",
         ra_field(0xF8, 0x20, 0x200001, 0x203FFF),
         {8 * kKiB, 0x200001, sim::SaveLanes::Odd}},
        {"odd bytes, header start on the even byte",
         ra_field(0xF8, 0x20, 0x200000, 0x203FFF),
         {8 * kKiB, 0x200001, sim::SaveLanes::Odd}},
        {"even bytes from the header",
         ra_field(0xF0, 0x20, 0x200000, 0x200FFE),
         {2 * kKiB, 0x200000, sim::SaveLanes::Even}},
        {"both bytes from the header",
         ra_field(0xE0, 0x20, 0x200000, 0x207FFF),
         {32 * kKiB, 0x200000, sim::SaveLanes::Both}},
        {"no field: the panel's 16 KiB on odd bytes",
         {},
         {16 * kKiB, 0x200001, sim::SaveLanes::Odd}},
    };
    for (const MdPlaceCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A pattern is needed here, because memory that holds one fill value throughout is
        // reported as no answer.
        const Bytes save = save_pattern(c.place.size, 0x40);
        SaveMemoryRig rig(sim::Console::MD, md_rom_with_save_field(512 * kKiB, c.ra), c.place,
                          save);
        SaveEventLog log;
        const SaveMemoryResult result = read_to(rig, Console::MD, "game.srm", log);
        EXPECT_EQ(result.outcome, SaveMemoryOutcome::Done);
        EXPECT_EQ(read_file(rig.path("game.srm")), save);
        EXPECT_EQ(result.crc, crc32(save.data(), static_cast<std::uint32_t>(save.size())));
        // Must stop the test when it fails: up to two texts are taken from the front of the log
        // below, and a shorter log would put that range past its end.
        ASSERT_GE(log.texts.size(), 3u);
        // A cartridge whose header declares no save memory is said to, before the panel's
        // size stands in.
        std::vector<std::string> first = {
            describe(SaveMemoryFound{static_cast<std::uint32_t>(save.size())})};
        if (c.ra.empty())
            first.insert(first.begin(), describe(SaveMemoryNotDeclared{16 * kKiB}));
        // Compares the front of the log alone, since progress, comparison and storage events
        // follow.
        EXPECT_EQ(std::vector<std::string>(log.texts.begin(),
                                           log.texts.begin() + static_cast<long>(first.size())),
                  first);
        EXPECT_TRUE(log.has(describe(SaveBytesRead{static_cast<std::uint32_t>(save.size()),
                                                   static_cast<std::uint32_t>(save.size())})));
        // Two reads that agree settle the save. A save that keeps changing takes five, as the
        // unstable test shows.
        EXPECT_TRUE(log.has("SaveReadsCompared 2 unsettled 0"));
    }
}

// The same 8 KiB save is read in each layout, and the expected files are built by hand rather than
// with the encoder, so an error there cannot hide itself.
TEST(ReadSaveMemory, WritesEachLayout) {
    const Bytes save = save_pattern(8 * kKiB, 0x11);
    Bytes odd(16 * kKiB, 0xFF), doubled(16 * kKiB);
    // Save byte 0 goes to file offset 1 in the odd layout, with 0xFF left at offset 0, and to both
    // offsets 0 and 1 when doubled. Either way 8 KiB become 16 KiB.
    for (std::size_t i = 0; i < save.size(); ++i) {
        odd[2 * i + 1] = save[i];
        doubled[2 * i] = doubled[2 * i + 1] = save[i];
    }
    // The padded file is the doubled one, 16 KiB, followed by 48 KiB of 0xFF.
    Bytes padded = doubled;
    padded.resize(64 * kKiB, 0xFF);
    const struct {
        SaveLayout layout;
        Bytes file;
    } cases[] = {{SaveLayout::Packed, save},
                 {SaveLayout::OddBytes, odd},
                 {SaveLayout::Doubled, doubled},
                 {SaveLayout::DoubledPadded, padded}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.layout));
        SaveMemoryRig rig(
            sim::Console::MD,
            md_rom_with_save_field(256 * kKiB, ra_field(0xF8, 0x20, 0x200001, 0x203FFF)),
            {save.size(), 0x200001, sim::SaveLanes::Odd}, save);
        SaveEventLog log;
        EXPECT_EQ(read_to(rig, Console::MD, "game.srm", log, c.layout).outcome,
                  SaveMemoryOutcome::Done);
        EXPECT_EQ(read_file(rig.path("game.srm")), c.file);
        // The size and CRC in this event are those of the file as laid out, not of the 8 KiB save:
        // an odd-byte file reports 0x4000 bytes.
        EXPECT_EQ(log.texts.back(),
                  describe(SaveFileWritten{
                      static_cast<std::uint32_t>(c.file.size()),
                      crc32(c.file.data(), static_cast<std::uint32_t>(c.file.size())), c.layout}));
    }
}

// Reads one cartridge twice, first without a file and then in another layout, to show that the
// vault copy depends on neither.
TEST(ReadSaveMemory, KeepsEveryReadInTheVaultWithOrWithoutAFile) {
    const Bytes save = save_pattern(8 * kKiB, 0x21);
    SaveMemoryRig rig(sim::Console::MD,
                      md_rom_with_save_field(256 * kKiB, ra_field(0xF8, 0x20, 0x200001, 0x203FFF)),
                      {save.size(), 0x200001, sim::SaveLanes::Odd}, save);
    SaveEventLog log;
    const SaveMemoryResult alone = read_to(rig, Console::MD, "", log);
    EXPECT_EQ(alone.outcome, SaveMemoryOutcome::Done);
    // Without a file the vault entry is the last thing reported, with no SaveFileWritten after it.
    EXPECT_EQ(log.texts.back(), "SaveVersionStored cartridge");
    // The vault lies in the rig's second folder, so it does not appear among these entries.
    EXPECT_THAT(rig.folder_entries(), IsEmpty());
    const SaveMemoryResult with_file =
        read_to(rig, Console::MD, "game.srm", log, SaveLayout::OddBytes);
    EXPECT_EQ(with_file.outcome, SaveMemoryOutcome::Done);

    const std::vector<SaveVersion> kept = versions(rig);
    // Both reads return equal bytes and still make two versions, each with its own id.
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_EQ(kept[0].id, with_file.version);
    EXPECT_EQ(kept[1].id, alone.version);
    // The second read wrote a 16 KiB odd-byte file, yet both versions hold the packed 8 KiB, so
    // the layout shapes the file and not what is kept.
    for (const SaveVersion& version : kept) {
        EXPECT_EQ(version.source, "cartridge");
        EXPECT_EQ(version.sha1, save_sha1(save));
        EXPECT_EQ(version.size, save.size());
        EXPECT_FALSE(version.unstable);
        EXPECT_EQ(SaveVault(rig.vault()).bytes_of(version), save);
    }
    EXPECT_EQ(with_file.sha1, save_sha1(save));
}

// An unsettled read is still stored, marked with the number of bytes in doubt, so that a failing
// cartridge leaves something behind.
TEST(ReadSaveMemory, KeepsASaveThatNeverReadsTheSameMarkedUnstable) {
    const Bytes save = save_pattern(8 * kKiB, 0x21);
    SaveMemoryRig rig(sim::Console::MD,
                      md_rom_with_save_field(256 * kKiB, ra_field(0xF8, 0x20, 0x200001, 0x203FFF)),
                      {save.size(), 0x200001, sim::SaveLanes::Odd}, save);
    sim::SimFaults faults;
    faults.unstable_save_bytes = 4;
    rig.dumper.set_faults(faults);
    SaveEventLog log;
    const SaveMemoryResult result = read_to(rig, Console::MD, "game.srm", log);
    EXPECT_EQ(result.outcome, SaveMemoryOutcome::Unstable);
    // No two whole reads agree here, so the comparison goes on to five reads and reports the four
    // bytes that stayed in doubt.
    EXPECT_TRUE(log.has("SaveReadsCompared 5 unsettled 4"));
    EXPECT_TRUE(log.has("SaveVersionStored cartridge unstable"));
    const std::vector<SaveVersion> kept = versions(rig);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(kept[0].unstable);
    EXPECT_EQ(kept[0].unsettled_bytes, 4u);
    // The bytes that settled are the cartridge's.
    const Bytes vote = SaveVault(rig.vault()).bytes_of(kept[0]).value_or(Bytes());
    // A version that cannot be loaded becomes an empty vector above, on which begin() + 4 would be
    // invalid, so the size is asserted first. The comparison then skips the four bytes the fault
    // disturbs.
    ASSERT_EQ(vote.size(), save.size());
    EXPECT_TRUE(std::equal(vote.begin() + 4, vote.end(), save.begin() + 4));
}

// The panel promises 16 KiB, but one value repeated throughout is taken as no memory answering.
// Both 0xFF and 0x00 count.
TEST(ReadSaveMemory, ASaveMemoryOfFillAloneAnsweredNothing) {
    for (std::uint8_t fill : {std::uint8_t{0xFF}, std::uint8_t{0x00}}) {
        SCOPED_TRACE(int{fill});
        SaveMemoryRig rig(sim::Console::MD, md_rom_with_save_field(512 * kKiB, {}),
                          {16 * kKiB, 0x200001, sim::SaveLanes::Odd}, Bytes(16 * kKiB, fill));
        SaveEventLog log;
        EXPECT_EQ(read_to(rig, Console::MD, "game.srm", log).outcome,
                  SaveMemoryOutcome::NoSaveMemory);
        // This event carries the fill value that was seen, unlike the plain NoSaveMemory of a
        // cartridge for which no size is known. Neither the folder nor the vault gets anything.
        EXPECT_EQ(log.texts.back(), describe(NoSaveMemoryAnswered{fill}));
        EXPECT_THAT(rig.folder_entries(), IsEmpty());
        EXPECT_THAT(versions(rig), IsEmpty());
    }
}

// Each refusal follows from the header or the panel before any save byte is read.
TEST(ReadSaveMemory, RefusesWhatTheBusCannotReach) {
    // MD save memory starts at 0x200000, so a ROM reaching that address shares it: 2560 KiB ends
    // at 0x27FFFF and 4096 KiB at 0x3FFFFF. With EEPROM on the panel the notice reports 0 bytes,
    // although the size setting says 16 KiB.
    const struct {
        const char* name;
        Bytes rom;
        MdSaveSettings md;
        std::vector<std::string> events;
    } cases[] = {
        {"EEPROM in the header",
         md_rom_with_save_field(512 * kKiB, ra_field(0xE8, 0x40, 0x200001, 0x200001)),
         {false, 16 * kKiB, 128 * kKiB},
         {"SaveMemoryIsEeprom"}},
        {"EEPROM on the panel",
         md_rom_with_save_field(512 * kKiB, {}),
         {true, 16 * kKiB, 128 * kKiB},
         {describe(SaveMemoryNotDeclared{0}), "SaveMemoryIsEeprom"}},
        {"header ROM end past 2 MiB",
         md_rom_with_save_field(2560 * kKiB, ra_field(0xF8, 0x20, 0x200001, 0x203FFF)),
         {false, 16 * kKiB, 128 * kKiB},
         {"SaveMemorySharesRom 0x27ffff"}},
        {"panel ROM size past 2 MiB",
         md_rom_with_save_field(512 * kKiB, {}),
         {false, 16 * kKiB, 4096 * kKiB},
         {describe(SaveMemoryNotDeclared{16 * kKiB}), "SaveMemorySharesRom 0x3fffff"}},
        {"no field and no RAM SIZE",
         md_rom_with_save_field(512 * kKiB, {}),
         {false, 0, 128 * kKiB},
         {describe(SaveMemoryNotDeclared{0}), "NoSaveMemory"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Working save memory is present in each case, so the refusal cannot come from an empty
        // bus.
        SaveMemoryRig rig(sim::Console::MD, c.rom, {16 * kKiB, 0x200001, sim::SaveLanes::Odd},
                          save_pattern(16 * kKiB, 1));
        SaveEventLog log;
        EXPECT_EQ(read_to(rig, Console::MD, "game.srm", log, SaveLayout::Packed, c.md).outcome,
                  SaveMemoryOutcome::NoSaveMemory);
        // Compares the whole log, so an unexpected SaveMemoryFound or SaveBytesRead fails the
        // case.
        EXPECT_EQ(log.texts, c.events);
        EXPECT_THAT(rig.folder_entries(), IsEmpty());
    }
}

// No header gives the size on SMS, so the read has to work it out from the cartridge. The ROM and
// RAM patterns use different seeds, which makes ROM bytes read in place of RAM show up.
TEST(ReadSaveMemory, FindsTheSizeOfSmsRamFromHowItRepeats) {
    for (std::uint32_t size : {8 * kKiB, 16 * kKiB, 32 * kKiB}) {
        SCOPED_TRACE(size);
        const Bytes ram = save_pattern(size, 0x77);
        SaveMemoryRig rig(sim::Console::SMS, save_pattern(256 * kKiB, 9),
                          {size, 0, sim::SaveLanes::Odd}, ram);
        SaveEventLog log;
        const SaveMemoryResult result = read_to(rig, Console::SMS, "game.sav", log);
        EXPECT_EQ(result.outcome, SaveMemoryOutcome::Done);
        // The result counts the RAM itself while the file is filled up to 32 KiB: with 8 KiB of
        // RAM, 24 KiB of the file are 0xFF.
        EXPECT_EQ(result.bytes, size);
        // The RAM, then 0xFF up to 32 KiB, as mednafen loads SMS saves.
        Bytes file = ram;
        file.resize(32 * kKiB, 0xFF);
        EXPECT_EQ(read_file(rig.path("game.sav")), file);
        EXPECT_EQ(rig.dumper.mapper_registers(), kMapperStart);
    }
}

// The empty place has size zero, for which the rig installs no save memory. The probe still
// touches the mapper, so its registers are checked here too.
TEST(ReadSaveMemory, SaysSoWhenSmsCartridgeHasNoRam) {
    SaveMemoryRig rig(sim::Console::SMS, save_pattern(256 * kKiB, 9), {}, {});
    SaveEventLog log;
    EXPECT_EQ(read_to(rig, Console::SMS, "game.sav", log).outcome, SaveMemoryOutcome::NoSaveMemory);
    EXPECT_THAT(log.texts, ElementsAre("NoSaveMemory"));
    EXPECT_THAT(rig.folder_entries(), IsEmpty());
    EXPECT_EQ(rig.dumper.mapper_registers(), kMapperStart);
}

// A failing read must not skip the restore, whichever stage it reached: one read falls inside the
// probe, three end it, and seven lie in the reading of the RAM.
TEST(ReadSaveMemory, PutsTheSmsMapperBackWhenAReadFailsHalfway) {
    // The size probe reads three windows; the read of the second RAM bank then fails.
    for (std::size_t reads_before_failure : {1u, 3u, 7u}) {
        SCOPED_TRACE(reads_before_failure);
        SaveMemoryRig rig(sim::Console::SMS, save_pattern(256 * kKiB, 9),
                          {32 * kKiB, 0, sim::SaveLanes::Odd}, save_pattern(32 * kKiB, 1));
        sim::SimFaults faults;
        faults.fail_reads_after = reads_before_failure;
        rig.dumper.set_faults(faults);
        SaveEventLog log;
        EXPECT_EQ(read_to(rig, Console::SMS, "game.sav", log).outcome,
                  SaveMemoryOutcome::ReadFailed);
        EXPECT_EQ(rig.dumper.mapper_registers(), kMapperStart);
        const auto commands = rig.dumper.commands();
        // Restoring takes four register writes, and back() below needs a list that is not empty.
        ASSERT_GE(commands.size(), 4u);
        // The last command puts 2, the final entry of kMapperStart, at address 0xFFFF, given
        // doubled as 0x1FFFE. Nothing may be sent after it.
        EXPECT_EQ(commands.back(), (sim::SimCommand{0x0613, 2 * 0xFFFF, 2}));
        EXPECT_THAT(rig.folder_entries(), IsEmpty());
    }
}

// Fills the request by hand because read_to has no place for the cancel callback.
TEST(ReadSaveMemory, CancelLeavesNoFile) {
    SaveMemoryRig rig(sim::Console::MD, md_rom_with_save_field(512 * kKiB, {}),
                      {64 * kKiB, 0x200001, sim::SaveLanes::Odd}, save_pattern(64 * kKiB, 1));
    SaveEventLog log;
    SaveMemoryReadRequest request;
    request.md = {false, 64 * kKiB, 128 * kKiB};
    request.path = rig.path("game.srm");
    // Answers true from the first call, so the read stops at its first check.
    request.canceled = [] { return true; };
    EXPECT_EQ(read_save_memory(request, log.sink()).outcome, SaveMemoryOutcome::Canceled);
    EXPECT_EQ(log.texts.back(), "SaveMemoryCanceled");
    EXPECT_THAT(rig.folder_entries(), IsEmpty());
}

// rig.path only joins names and creates nothing, so the folder "missing" does not exist. The event
// must name that cause, and no part of a file may remain.
TEST(ReadSaveMemory, AFileThatCannotBeMadeSaysWhy) {
    SaveMemoryRig rig(sim::Console::MD, md_rom_with_save_field(512 * kKiB, {}),
                      {64 * kKiB, 0x200001, sim::SaveLanes::Odd}, save_pattern(64 * kKiB, 1));
    SaveEventLog log;
    EXPECT_EQ(read_to(rig, Console::MD, "missing/game.srm", log, SaveLayout::Packed,
                      {false, 64 * kKiB, 128 * kKiB})
                  .outcome,
              SaveMemoryOutcome::FileFailed);
    EXPECT_EQ(log.texts.back(), "SaveFileFailed NoSuchFolder");
    EXPECT_THAT(rig.folder_entries(), IsEmpty());
}

// The rig still supplies the paths, but its platform is replaced by one with no dumper attached
// before the read starts.
TEST(ReadSaveMemory, WithoutADumperReportsIt) {
    SaveMemoryRig rig(sim::Console::MD, {}, {}, {});
    set_platform(nullptr);
    sim::SimPlatform empty;
    set_platform(&empty);
    SaveEventLog log;
    EXPECT_EQ(read_to(rig, Console::MD, "game.srm", log).outcome, SaveMemoryOutcome::NoDevice);
    EXPECT_THAT(log.texts, ElementsAre("DeviceNotFound"));
}

}  // namespace
}  // namespace kestrel::test
