// Write SRAM in the core: files and vault versions written and read back, files that fit no
// layout refused, the cartridge's save kept in the vault before anything is written (and
// nothing written when it reads differently each time), that save written back when the
// save memory does not read back equal, and a vault version of another cartridge refused.

#include "operations/saves/save_memory_write.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "operations/saves/save_game.h"
#include "operations/saves/save_layout.h"
#include "operations/saves/save_vault.h"
#include "save_memory_rig.h"

namespace kestrel::test {
namespace {

using ::testing::ElementsAre;
using ::testing::SizeIs;

constexpr std::uint32_t kKiB = 1024;
constexpr std::uint32_t kSave = 8 * kKiB;
// One cartridge described twice, for the simulator here and for encode_save below. Size and lane
// must agree in both, or the files the tests build will not suit the memory they are written to.
const sim::SimSaveMemory kMdOdd = {kSave, 0x200001, sim::SaveLanes::Odd};
const SaveShape kOddShape = {kSave, SaveLanes::Odd};

// The range in the header, 0x200001 to 0x203FFF on odd bytes, holds 8 KiB, which equals kSave.
Bytes md_rom() {
    return md_rom_with_save_field(256 * kKiB, ra_field(0xF8, 0x20, 0x200001, 0x203FFF));
}

// Writes a file from the rig's folder. The panel settings say 16 KiB while md_rom's header says 8
// KiB, so a write that followed the panel would show in the expected sizes.
SaveMemoryResult write_from(SaveMemoryRig& rig, Console console, const std::string& name,
                            SaveEventLog& log) {
    SaveMemoryWriteRequest request;
    request.console = console;
    request.md = {false, 16 * kKiB, 128 * kKiB};
    request.path = rig.path(name);
    request.vault = rig.vault();
    request.history = rig.history();
    return write_save_memory(request, log.sink());
}

// The versions the write kept of the cartridge's save, newest first.
std::vector<SaveVersion> backups(const SaveMemoryRig& rig) {
    // Filtering by source leaves out versions that a test stored itself, which carry kSourceFile
    // or kSourceCartridge.
    std::vector<SaveVersion> kept;
    for (const SaveVersion& version : SaveVault(rig.vault()).versions().versions) {
        if (version.source == kSourceBeforeWrite)
            kept.push_back(version);
    }
    return kept;
}

// A version whose bytes cannot be loaded gives an empty vector, which fails the comparisons with a
// full save.
Bytes bytes_of(const SaveMemoryRig& rig, const SaveVersion& version) {
    return SaveVault(rig.vault()).bytes_of(version).value_or(Bytes());
}

// Follows a file from each layout down to the cartridge, and the old save up into the vault.
TEST(WriteSaveMemory, WritesEachLayoutAndKeepsTheOldSave) {
    // The two seeds make the saves differ at every byte, so a byte the write missed cannot pass by
    // chance.
    const Bytes old_save = save_pattern(kSave, 0x01);
    const Bytes new_save = save_pattern(kSave, 0x80);
    for (SaveLayout layout : {SaveLayout::Packed, SaveLayout::OddBytes, SaveLayout::Doubled,
                              SaveLayout::DoubledPadded}) {
        SCOPED_TRACE(static_cast<int>(layout));
        SaveMemoryRig rig(sim::Console::MD, md_rom(), kMdOdd, old_save);
        // The file may be 8, 16 or 64 KiB, but the layout has to be recognized and undone, leaving
        // the same 8 KiB in the cartridge.
        write_file(rig.path("game.srm"), encode_save(new_save, layout, kOddShape));
        SaveEventLog log;
        const SaveMemoryResult result = write_from(rig, Console::MD, "game.srm", log);
        EXPECT_EQ(result.outcome, SaveMemoryOutcome::Done);
        EXPECT_EQ(rig.dumper.save_memory(), new_save);
        EXPECT_TRUE(log.has(describe(SaveFileLayout{layout})));
        // Progress counts save bytes and not file bytes, so it ends at 0x2000 for each layout.
        EXPECT_TRUE(log.has("SaveBytesWritten 0x2000/0x2000"));
        // The vault keeps the old save, its own bytes.
        ASSERT_THAT(backups(rig), SizeIs(1));
        // The result's version is the backup of the old save, while its sha1 below belongs to the
        // new one.
        EXPECT_EQ(backups(rig)[0].id, result.version);
        EXPECT_FALSE(backups(rig)[0].unstable);
        EXPECT_EQ(bytes_of(rig, backups(rig)[0]), old_save);
        EXPECT_EQ(result.sha1, save_sha1(new_save));
    }
}

// 32 KiB of SMS RAM is seen through a 16 KiB window, so the second half needs a change of bank,
// and the mapper must be back at its starting values afterwards.
TEST(WriteSaveMemory, WritesSmsRamAcrossBothBanks) {
    const Bytes new_ram = save_pattern(32 * kKiB, 0x55);
    SaveMemoryRig rig(sim::Console::SMS, save_pattern(256 * kKiB, 9),
                      {32 * kKiB, 0, sim::SaveLanes::Odd}, save_pattern(32 * kKiB, 0x02));
    write_file(rig.path("game.sav"), new_ram);
    SaveEventLog log;
    EXPECT_EQ(write_from(rig, Console::SMS, "game.sav", log).outcome, SaveMemoryOutcome::Done);
    EXPECT_EQ(rig.dumper.save_memory(), new_ram);
    EXPECT_EQ(rig.dumper.mapper_registers(), (std::array<std::uint8_t, 4>{0, 0, 1, 2}));
}

// Files as emulators write them: cut after the last byte that is not 0xFF, and longer
// than the cartridge's save with nothing but fill past it.
TEST(WriteSaveMemory, TakesCutAndLongerFilesAndSaysWhatWasFilled) {
    const Bytes save = save_pattern(kSave, 0x80);
    Bytes cut_save = save;
    // Makes the end of the save 0xFF, so that cutting the file there loses nothing that the fill
    // does not bring back.
    std::fill(cut_save.end() - 50, cut_save.end(), 0xFF);
    Bytes cut_bus = encode_save(cut_save, SaveLayout::OddBytes, kOddShape);
    // The last 50 save bytes take 100 bytes in the bus view, 50 of them filler on the even side.
    // All 100 are 0xFF, and the expected event reports them as 0x64 filled.
    cut_bus.resize(cut_bus.size() - 100);  // 16,284 bytes
    Bytes window = encode_save(save, SaveLayout::OddBytes, kOddShape);
    window.resize(64 * kKiB, 0xFF);  // Genesis Plus GX standalone's whole window
    const Bytes sms_ram = save_pattern(kSave, 0x33);
    // Cuts a byte that need not be 0xFF. The write cannot know its value and fills with 0xFF,
    // which is why the expected RAM in sms_ram_cut ends that way.
    Bytes sms_cut = sms_ram;
    sms_cut.resize(kSave - 1);
    Bytes sms_ram_cut = sms_ram;
    sms_ram_cut.back() = 0xFF;
    // Zeros past the RAM count as fill just as 0xFF does, so a 32 KiB file suits an 8 KiB
    // cartridge.
    Bytes sms_32k = sms_ram;
    sms_32k.resize(32 * kKiB, 0x00);
    // Here `written` is what the cartridge must hold afterwards. The filled count is in file
    // bytes, so extra length that is dropped, as in the two longer files, reports 0x0.
    const struct {
        const char* name;
        Console console;
        Bytes file;
        Bytes written;
        std::string layout_event;
    } cases[] = {
        {"MD bus view cut", Console::MD, cut_bus, cut_save, "SaveFileLayout odd filled 0x64"},
        {"MD 64 KiB bus view", Console::MD, window, save, "SaveFileLayout odd filled 0x0"},
        {"MD packed cut", Console::MD, Bytes(save.begin(), save.end() - 1),
         [&] {
             Bytes b = save;
             b.back() = 0xFF;
             return b;
         }(),
         "SaveFileLayout packed filled 0x1"},
        {"SMS cut", Console::SMS, sms_cut, sms_ram_cut, "SaveFileLayout packed filled 0x1"},
        {"SMS 32 KiB on 8 KiB", Console::SMS, sms_32k, sms_ram, "SaveFileLayout packed filled 0x0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool md = c.console == Console::MD;
        SaveMemoryRig rig(md ? sim::Console::MD : sim::Console::SMS,
                          md ? md_rom() : save_pattern(256 * kKiB, 9),
                          md ? kMdOdd : sim::SimSaveMemory{kSave, 0, sim::SaveLanes::Odd},
                          save_pattern(kSave, 0x01));
        // The SMS cases use the .srm name as well, so the layout cannot depend on the extension.
        write_file(rig.path("game.srm"), c.file);
        SaveEventLog log;
        EXPECT_EQ(write_from(rig, c.console, "game.srm", log).outcome, SaveMemoryOutcome::Done);
        EXPECT_TRUE(log.has(c.layout_event));
        EXPECT_EQ(rig.dumper.save_memory(), c.written);
    }
}

// Covers two kinds of refusal that share one outcome: a length no layout has, and a longer file
// with real data past the cartridge's save.
TEST(WriteSaveMemory, RefusesAFileThatFitsNoLayoutBeforeSendingAnyWrite) {
    // A 16 KiB save, whose bus view is 32 KiB. That length is acceptable in itself, so it is the
    // data in its second half that must stop the write.
    const Bytes bigger = save_pattern(2 * kSave, 0x80);
    const Bytes md_more = encode_save(bigger, SaveLayout::OddBytes, {2 * kSave, SaveLanes::Odd});
    // Its save bytes past this cartridge's that are neither 0xFF nor 0x00.
    const auto md_lost = static_cast<std::uint64_t>(
        std::count_if(bigger.begin() + kSave, bigger.end(),
                      [](std::uint8_t byte) { return byte != 0xFF && byte != 0x00; }));
    // The files one byte over 64 KiB and 32 KiB hold nothing but 0xFF, so they are refused for
    // length and not for lost data. In the SMS case filled with 0x42, 16 KiB meet 8 KiB of RAM and
    // all 8192 bytes past it would be lost.
    const struct {
        const char* name;
        Console console;
        Bytes file;
        std::string event;
    } cases[] = {
        {"MD empty", Console::MD, {}, describe(SaveFileDoesNotFit{0, kSave})},
        {"MD past 64 KiB", Console::MD, Bytes(64 * kKiB + 1, 0xFF),
         describe(SaveFileDoesNotFit{64 * kKiB + 1, kSave})},
        {"MD a bigger save's bus view", Console::MD, md_more,
         describe(SaveFileWouldLoseBytes{md_more.size(), kSave, md_lost})},
        {"SMS data past the RAM", Console::SMS, Bytes(2 * kSave, 0x42),
         describe(SaveFileWouldLoseBytes{2 * kSave, kSave, kSave})},
        {"SMS past 32 KiB", Console::SMS, Bytes(32 * kKiB + 1, 0xFF),
         describe(SaveFileDoesNotFit{32 * kKiB + 1, kSave})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const bool md = c.console == Console::MD;
        SaveMemoryRig rig(md ? sim::Console::MD : sim::Console::SMS,
                          md ? md_rom() : save_pattern(256 * kKiB, 9),
                          md ? kMdOdd : sim::SimSaveMemory{kSave, 0, sim::SaveLanes::Odd},
                          save_pattern(kSave, 0x01));
        write_file(rig.path("game.srm"), c.file);
        SaveEventLog log;
        EXPECT_EQ(write_from(rig, c.console, "game.srm", log).outcome,
                  SaveMemoryOutcome::FileDoesNotFit);
        // The refusal is the last event, so nothing about a backup or a write may follow it.
        EXPECT_EQ(log.texts.back(), c.event);
        EXPECT_EQ(rig.dumper.save_memory(), save_pattern(kSave, 0x01));
        // No backup either: the file is judged before the cartridge's save is stored.
        EXPECT_THAT(backups(rig), SizeIs(0));
    }
}

// The named file is never created. The counter sees commands on their way to the platform, so zero
// means that not even a failed write was tried.
TEST(WriteSaveMemory, AFileThatCannotBeReadSaysWhyAndNothingIsSent) {
    SaveMemoryRig rig(sim::Console::MD, md_rom(), kMdOdd, save_pattern(kSave, 0x01));
    std::size_t writes = 0;
    rig.watched().on_command_write = [&](const void*, std::uint32_t) { ++writes; };
    SaveEventLog log;
    EXPECT_EQ(write_from(rig, Console::MD, "missing.srm", log).outcome,
              SaveMemoryOutcome::FileFailed);
    EXPECT_EQ(log.texts.back(), "SaveFileUnreadable NoSuchFile");
    EXPECT_EQ(writes, 0u);
}

// Checks the order of the steps and not just the end state, since a backup made after the first
// write could already hold new bytes.
TEST(WriteSaveMemory, KeepsTheBackupBeforeTheFirstWriteIsSent) {
    SaveMemoryRig rig(sim::Console::MD, md_rom(), kMdOdd, save_pattern(kSave, 0x01));
    write_file(rig.path("game.srm"), save_pattern(kSave, 0x90));
    std::vector<std::size_t> backups_at_each_write;
    // Called before the platform carries out the command, so each entry is the number of backups
    // that existed at that moment.
    rig.watched().on_command_write = [&](const void*, std::uint32_t) {
        backups_at_each_write.push_back(backups(rig).size());
    };
    SaveEventLog log;
    EXPECT_EQ(write_from(rig, Console::MD, "game.srm", log).outcome, SaveMemoryOutcome::Done);
    // 8192 bytes in commands of 256 make 32 writes. The assertion also protects front() below from
    // an empty list.
    ASSERT_EQ(backups_at_each_write.size(), kSave / 256);
    EXPECT_EQ(backups_at_each_write.front(), 1u);
}

// Covers the way back: verification finds the damage, and the backup is then written in place of
// the new save.
TEST(WriteSaveMemory, WritesTheBackupBackWhenTheSaveDoesNotReadBackEqual) {
    const Bytes old_save = save_pattern(kSave, 0x01);
    SaveMemoryRig rig(sim::Console::MD, md_rom(), kMdOdd, old_save);
    write_file(rig.path("game.srm"), save_pattern(kSave, 0x90));
    sim::SimFaults faults;
    // The five faults are used up by the new save, which leaves the writing of the backup
    // undisturbed.
    faults.corrupt_save_writes = 5;  // the first writes land inverted; the later ones do not
    rig.dumper.set_faults(faults);
    SaveEventLog log;
    const SaveMemoryResult result = write_from(rig, Console::MD, "game.srm", log);
    EXPECT_EQ(result.outcome, SaveMemoryOutcome::WriteFailed);
    // Gives the offset of the first wrong byte and the number of wrong bytes. An inverted byte
    // never equals the one sent, so the count is exactly five.
    EXPECT_TRUE(log.has("SaveVerifyFailed 0x0 x5"));
    EXPECT_EQ(log.texts.back(), "BackupWrittenBack restored");
    // The old save is back in the cartridge, yet the outcome stays WriteFailed, because the
    // requested save is not there.
    EXPECT_EQ(rig.dumper.save_memory(), old_save);
    ASSERT_THAT(backups(rig), SizeIs(1));
    EXPECT_EQ(bytes_of(rig, backups(rig)[0]), old_save);
}

TEST(WriteSaveMemory, SaysWhenTheBackupCouldNotBeWrittenBackEither) {
    SaveMemoryRig rig(sim::Console::MD, md_rom(), kMdOdd, save_pattern(kSave, 0x01));
    write_file(rig.path("game.srm"), save_pattern(kSave, 0x90));
    sim::SimFaults faults;
    // Enough faults for three passes over the 8 KiB: the new save uses one and the backup another,
    // so the restore is damaged too.
    faults.corrupt_save_writes = 3 * kSave;
    rig.dumper.set_faults(faults);
    SaveEventLog log;
    EXPECT_EQ(write_from(rig, Console::MD, "game.srm", log).outcome,
              SaveMemoryOutcome::WriteFailed);
    // The cartridge no longer holds the old save, so the copy in the vault, checked below, is the
    // one that remains.
    EXPECT_EQ(log.texts.back(), "BackupWrittenBack lost");
    ASSERT_THAT(backups(rig), SizeIs(1));
    EXPECT_EQ(bytes_of(rig, backups(rig)[0]), save_pattern(kSave, 0x01));
}

// A vault version must match the cartridge's size exactly. The 16 KiB one is refused for its size,
// without the search for a layout that a file gets.
TEST(WriteSaveMemory, WritesAVaultVersionOfTheRightSizeOnly) {
    SaveMemoryRig rig(sim::Console::MD, md_rom(), kMdOdd, save_pattern(kSave, 0x01));
    const SaveVault vault(rig.vault());
    const auto right = vault.store(SaveGame{}, save_pattern(kSave, 0x70), kSourceFile);
    const auto wrong = vault.store(SaveGame{}, save_pattern(2 * kSave, 0x71), kSourceFile);
    // The cases below take the ids from both results, so a failed store has to end the test here.
    ASSERT_TRUE(right && wrong);
    // All cases share one rig, and the successful one comes last. The single backup counted at the
    // end then shows that the two refusals stored none.
    const struct {
        std::string id;
        SaveMemoryOutcome outcome;
        std::string last_event;
    } cases[] = {
        {wrong->id, SaveMemoryOutcome::FileDoesNotFit,
         describe(SaveFileDoesNotFit{2 * kSave, kSave})},
        {"no-such-version", SaveMemoryOutcome::FileFailed, "SaveFileUnreadable NoSuchFile"},
        {right->id, SaveMemoryOutcome::Done, describe(SaveMemoryWritten{kSave, 0, ""})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        SaveMemoryWriteRequest request;
        request.version = c.id;
        request.vault = rig.vault();
        request.history = rig.history();
        SaveEventLog log;
        EXPECT_EQ(write_save_memory(request, log.sink()).outcome, c.outcome);
        // Cuts both texts before " crc", as the expected event holds a placeholder CRC of 0. Where
        // a text has no such part, find returns npos and substr keeps it whole.
        EXPECT_EQ(log.texts.back().substr(0, c.last_event.find(" crc")),
                  c.last_event.substr(0, c.last_event.find(" crc")));
    }
    EXPECT_EQ(rig.dumper.save_memory(), save_pattern(kSave, 0x70));
    ASSERT_THAT(backups(rig), SizeIs(1));
    EXPECT_EQ(bytes_of(rig, backups(rig)[0]), save_pattern(kSave, 0x01));
}

// A save that cannot be read reliably has no backup worth restoring, so the write stops before its
// first command.
TEST(WriteSaveMemory, WritesNothingOverASaveThatReadsDifferentlyEachTime) {
    SaveMemoryRig rig(sim::Console::MD, md_rom(), kMdOdd, save_pattern(kSave, 0x01));
    write_file(rig.path("game.srm"), save_pattern(kSave, 0x90));
    sim::SimFaults faults;
    faults.unstable_save_bytes = 3;
    rig.dumper.set_faults(faults);
    bool wrote = false;
    // Reading MD save memory sends no such command, so the flag stays false even though the save
    // was read five times.
    rig.watched().on_command_write = [&](const void*, std::uint32_t) { wrote = true; };
    SaveEventLog log;
    EXPECT_EQ(write_from(rig, Console::MD, "game.srm", log).outcome, SaveMemoryOutcome::Unstable);
    EXPECT_TRUE(log.has("SaveReadsCompared 5 unsettled 3"));
    EXPECT_FALSE(wrote);
    EXPECT_EQ(rig.dumper.save_memory(), save_pattern(kSave, 0x01));
    // The doubtful copy is still kept and marked with its three unsettled bytes, although nothing
    // was written.
    ASSERT_THAT(backups(rig), SizeIs(1));
    EXPECT_TRUE(backups(rig)[0].unstable);
    EXPECT_EQ(backups(rig)[0].unsettled_bytes, 3u);
}

// The cartridge's header names its game; a version of another game is refused before the
// save memory is read or written, unless the person allowed it; one of this cartridge, or
// of no known cartridge, is written.
TEST(WriteSaveMemory, RefusesAVersionOfAnotherCartridgeUnlessAllowed) {
    const Bytes rom = md_rom();
    const Bytes cartridge_save = save_pattern(kSave, 0x01);
    // Works out the cartridge's identity from the ROM with an empty dump history, so the name and
    // checksum depend on the ROM alone.
    const SaveGame own = save_game_of(Console::MD, rom.data(), rom.size(), DumpHistory{});
    // An empty checksum would leave nothing to tell two games apart, and the cases below would
    // prove nothing.
    ASSERT_FALSE(own.checksum.empty());
    SaveGame other = own;
    other.name = "Phantasy Star II (USA, Europe)";
    // Picks a checksum that differs from the cartridge's whatever that one is: 0x4321 if it
    // happens to be 0x1234, otherwise 0x1234.
    other.checksum = own.checksum == "0x1234" ? "0x4321" : "0x1234";
    // The " other" mark stays when the write is allowed, since permission changes the outcome and
    // not the comparison. A version of no known game has an empty name, so its text ends right
    // after the slash.
    const struct {
        const char* what;
        SaveGame game;
        bool allowed;
        SaveMemoryOutcome outcome;
        std::string games;
    } cases[] = {
        {"another game's", other, false, SaveMemoryOutcome::OtherGame,
         "SaveWriteGames " + own.name + " / " + other.name + " other"},
        {"another game's, allowed", other, true, SaveMemoryOutcome::Done,
         "SaveWriteGames " + own.name + " / " + other.name + " other"},
        {"this cartridge's", own, false, SaveMemoryOutcome::Done,
         "SaveWriteGames " + own.name + " / " + own.name},
        {"no known cartridge's", SaveGame{}, false, SaveMemoryOutcome::Done,
         "SaveWriteGames " + own.name + " / "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A new rig for each case gives an empty vault and the original save, so one case cannot
        // affect the next.
        SaveMemoryRig rig(sim::Console::MD, rom, kMdOdd, cartridge_save);
        const SaveVault vault(rig.vault());
        // Stored with the cartridge source, so backups() does not count this version and the sizes
        // below refer to what the write itself kept.
        const auto version = vault.store(c.game, save_pattern(kSave, 0x60), kSourceCartridge);
        ASSERT_TRUE(version);
        SaveMemoryWriteRequest request;
        request.version = version->id;
        request.vault = rig.vault();
        request.history = rig.history();
        request.other_game_allowed = c.allowed;
        SaveEventLog log;
        EXPECT_EQ(write_save_memory(request, log.sink()).outcome, c.outcome);
        // The refusal comes before the backup, which is why the vault gains nothing here. In the
        // other cases the old save must be kept first.
        if (c.outcome == SaveMemoryOutcome::OtherGame) {
            EXPECT_EQ(log.texts.back(), "OtherGameRefused " + own.name + " / " + other.name);
            EXPECT_EQ(rig.dumper.save_memory(), cartridge_save);
            EXPECT_THAT(backups(rig), SizeIs(0));
        } else {
            EXPECT_EQ(rig.dumper.save_memory(), save_pattern(kSave, 0x60));
            ASSERT_THAT(backups(rig), SizeIs(1));
            EXPECT_EQ(bytes_of(rig, backups(rig)[0]), cartridge_save);
        }
        // Both games are reported in refused and accepted writes alike. On failure the whole log
        // is printed, as has() alone would not show what came instead.
        EXPECT_TRUE(log.has(c.games)) << ::testing::PrintToString(log.texts);
    }
}

}  // namespace
}  // namespace kestrel::test
