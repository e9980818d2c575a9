// sram read, sram write and saves in process on the simulated dumper: the files and vault
// versions they leave, the cartridge's save memory after them, what they print and their
// exit statuses. The data folder is the test's own (XDG_DATA_HOME).

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>

#include "cli/commands/commands.h"
#include "cli/exit_status.h"
#include "cli/output/report_values.h"
#include "device/platform.h"
#include "operations/saves/save_vault.h"
#include "sim/sim_dumper.h"
#include "sim/sim_platform.h"
#include "tests/cli/command_rig.h"
#include "tests/sim/installed_sim_platform.h"
#include "tests/support/cartridge_builder.h"

namespace kestrel::cli {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using json = nlohmann::json;
using Bytes = std::vector<std::uint8_t>;

// Runs whole commands against a simulated dumper and compares what they print and return with what
// is left in the files, the vault and the cartridge's save memory. A test usually attaches a
// cartridge with a known save, builds a CommandLine with sram_read or sram_write and hands it to
// run, then looks at out_ and err_, which hold the latest run's text alone. The simulated
// cartridge and the vault folder last through the test, so each run starts from what the one
// before left, and the order of runs matters.
const std::array<std::uint8_t, 16> kFirmware = {'K', 'S', 'T', ' ', 'F', 'W'};
// The memory sits on every other address, so these 8192 bytes reach from 0x200001 to 0x203FFF and
// take 16384 bytes in a file that keeps the bus view.
constexpr std::uint32_t kSaveBytes = 8 * 1024;

void write_bytes(const std::string& path, const Bytes& bytes) {
    // The stream is a temporary, closed at the end of this statement, so the bytes are in the file
    // before a command opens it. A file already there is replaced.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

// Byte i is seed + 7i + i/256, cut to 8 bits. Without the last term each 256 bytes would repeat
// the ones before, and a misplaced page would go unseen: with seed 3, byte 0 is 3 but byte 256 is
// 4. Two different seeds give saves that differ at every offset, so an old save can't pass for a
// new one even in part.
Bytes save_pattern(std::size_t size, std::uint8_t seed) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(seed + i * 7 + (i >> 8));
    return bytes;
}

// Writes each save byte twice in a row, so 03 0A becomes 03 03 0A 0A and an 8 KiB save a 16 KiB
// file.
Bytes doubled(const Bytes& save) {
    Bytes file;
    for (std::uint8_t byte : save)
        file.insert(file.end(), {byte, byte});
    return file;
}

// An MD cartridge whose header names no save memory, with 8 KiB of it on the odd bytes
// from 0x200001 (the panel's place, so --ram-size finds it), on drive E.
class SramCommandsTest : public OwnDataCommandRig {
  protected:
    // The fixture owns the dumper, and the platform is given a plain pointer to it. The returned
    // reference lets a test set faults and look at the save memory directly, without going through
    // a command.
    sim::SimDumper& attach_md(const Bytes& save) {
        dumper_ = std::make_unique<sim::SimDumper>(
            sim::Console::MD, test::md_cartridge(256 * 1024, 0x12345678), "KESTREL", kFirmware);
        dumper_->set_save_memory({save.size(), 0x200001, sim::SaveLanes::Odd}, save);
        platform_.attach('E', dumper_.get());
        return *dumper_;
    }

    // Opens the vault anew at each call, over the same folder in the test's own data folder where
    // the commands keep their versions.
    SaveVault vault() const { return SaveVault(folder_ / "data" / "kestrel" / "saves"); }
    // The versions kept of the cartridge's save before a write, newest first.
    std::vector<SaveVersion> backups() const {
        std::vector<SaveVersion> kept;
        for (const SaveVersion& version : vault().versions().versions) {
            // Versions that sram read stored carry the source "cartridge" and are left out, so a
            // test can count the backups of its writes alone.
            if (version.source == "before_write")
                kept.push_back(version);
        }
        return kept;
    }

    sim::testing::InstalledSimPlatform platform_;
    std::unique_ptr<sim::SimDumper> dumper_;
};

CommandLine sram_read(const std::string& path, SaveLayout layout, bool json_output = false) {
    CommandLine line;
    line.command = Command::SramRead;
    line.console = Console::MD;
    // The header names no save memory, so without this size the command would find none and
    // refuse.
    line.ram_size = kSaveBytes;
    line.layout = layout;
    line.output_path = path;
    line.json = json_output;
    return line;
}

// No layout is set, as the command works it out from the file. A test that writes a vault version
// sets save_version on the result.
CommandLine sram_write(const std::string& path, bool yes, bool json_output = false) {
    CommandLine line;
    line.command = Command::SramWrite;
    line.console = Console::MD;
    line.ram_size = kSaveBytes;
    line.save_file = path;
    line.yes = yes;
    line.json = json_output;
    return line;
}

TEST_F(SramCommandsTest, ReadSavesTheFileInTheChosenLayout) {
    // The same save is read twice in different layouts: packed must give the memory's bytes
    // unchanged, odd-bytes must spread them out.
    const Bytes save = save_pattern(kSaveBytes, 3);
    attach_md(save);
    const std::string packed = path("packed.srm");
    ASSERT_EQ(run(sram_read(packed, SaveLayout::Packed)), kDone) << err_.str();
    EXPECT_EQ(file_bytes(packed), save);
    const std::vector<SaveVersion> kept = vault().versions().versions;
    ASSERT_EQ(kept.size(), 1u);
    // The cartridge's header declares no save memory: --ram-size stands in, and says so.
    EXPECT_EQ(out_.str(),
              "Header: declares no save memory; --ram-size gives 8192 bytes at "
              "0x00200001\nReads: 2, the last equal to an earlier one\nVersion: " +
                  kept[0].id + "\nSHA-1: " + save_sha1(save) + "\nSaved: " + packed +
                  "\nSize: 8192 bytes (8 KiB)\nFile CRC-32: " + crc_text(save) +
                  "\nLayout: packed\n");

    const std::string odd = path("odd.srm");
    ASSERT_EQ(run(sram_read(odd, SaveLayout::OddBytes, true)), kDone) << err_.str();
    const Bytes odd_file = file_bytes(odd);
    // Save byte i lands at file offset 2i + 1 with 0xFF before it, so save[0] is at offset 1 and
    // the last byte, save[8191], at offset 16383, the end of the file.
    ASSERT_EQ(odd_file.size(), 2 * save.size());
    EXPECT_EQ(odd_file[1], save[0]);
    EXPECT_EQ(odd_file[0], 0xFF);
    EXPECT_EQ(odd_file.back(), save.back());
    const json report = json::parse(out_.str());
    EXPECT_EQ(report["status"], 0);
    EXPECT_EQ(report["command"], "sram read");
    EXPECT_EQ(report["save"]["file"]["layout"], "odd-bytes");
    EXPECT_EQ(report["save"]["file"]["size"], 2 * kSaveBytes);
    // The CRC-32 is of the file as laid out, padding included, while the version's SHA-1 is of the
    // save's own bytes and so does not change with the layout.
    EXPECT_EQ(report["save"]["file"]["crc32"], crc_text(odd_file));
    EXPECT_EQ(report["save"]["version"]["sha1"], save_sha1(save));
    EXPECT_EQ(report["save"]["reads"]["agreed"], true);
    EXPECT_EQ(report["save"]["header_declares_no_save_memory"], true);
    EXPECT_EQ(report["device"]["label"], "KESTREL");
}

TEST_F(SramCommandsTest, RefusalsEndWithOneAndTheReason) {
    attach_md(save_pattern(kSaveBytes, 3));
    CommandLine no_size = sram_read(path("x.srm"), SaveLayout::Packed);
    // Takes away the only source of a size, since the header gives none either.
    no_size.ram_size.reset();
    EXPECT_EQ(run(no_size), kFailed);
    EXPECT_THAT(err_.str(), HasSubstr("no save memory found on the cartridge: the header declares "
                                      "none, and no --ram-size was given; nothing was saved"));
    EXPECT_FALSE(std::filesystem::exists(path("x.srm")));

    const std::string too_long = path("long.srm");
    // A save of 8192 bytes takes at most 16384 in a file, so 24576 - 16384 = 8192 bytes are left
    // over. They are 0x42 because 0xFF or 0x00 there would count as padding and not as data to
    // lose.
    write_bytes(too_long, Bytes(3 * kSaveBytes, 0x42));
    EXPECT_EQ(run(sram_write(too_long, true, true)), kFailed);
    const json report = json::parse(out_.str());
    EXPECT_EQ(report["error"],
              "the file holds 24576 bytes, and 8192 of them, past what a save memory of 8192 "
              "bytes takes, hold data (neither 0xFF nor 0x00) that writing would lose; nothing "
              "was written");
    EXPECT_EQ(report["status"], kFailed);
    // The file is refused before the cartridge's save is put in the vault, so a refusal leaves no
    // backup behind.
    EXPECT_TRUE(backups().empty());
}

TEST_F(SramCommandsTest, WriteKeepsABackupAndTakesTheFilesLayout) {
    const Bytes old_save = save_pattern(kSaveBytes, 3);
    sim::SimDumper& dumper = attach_md(old_save);
    const Bytes new_save = save_pattern(kSaveBytes, 90);
    const std::string file = path("new.srm");
    // The file is 16384 bytes of equal pairs, and the command is not told so: it has to recognise
    // the layout and write one byte of each pair.
    write_bytes(file, doubled(new_save));

    ASSERT_EQ(run(sram_write(file, true)), kDone) << err_.str();
    EXPECT_EQ(dumper.save_memory(), new_save);
    ASSERT_EQ(backups().size(), 1u);
    // The vault keeps the cartridge's own bytes, whatever the file's layout.
    EXPECT_EQ(vault().bytes_of(backups()[0]), old_save);
    // The first SHA-1 is the old save's and the last two sums are the new one's, taken over the
    // 8192 bytes written and not over the 16384 of the file.
    EXPECT_EQ(out_.str(),
              "Cartridge: an unknown game (no header)\n"
              "Reads of the cartridge's save: 2, the last equal to an earlier one\n"
              "Cartridge's save kept as version: " +
                  backups()[0].id + " (SHA-1 " + save_sha1(old_save) +
                  ")\nFile read as: doubled\n"
                  "Written: 8192 bytes (8 KiB), read back equal\nCRC-32: " +
                  crc_text(new_save) + "\nSHA-1: " + save_sha1(new_save) + "\n");
}

// A file as Genesis Plus GX writes it: the bus view, cut after its last byte not 0xFF.
TEST_F(SramCommandsTest, WriteFillsACutFileAndSaysHowMuch) {
    sim::SimDumper& dumper = attach_md(save_pattern(kSaveBytes, 3));
    Bytes new_save = save_pattern(kSaveBytes, 90);
    // The save has to end in 0xFF for the cut to lose nothing: its last 50 bytes take 100 in the
    // bus view, just what the file below lacks.
    std::fill(new_save.end() - 50, new_save.end(), 0xFF);
    Bytes file(2 * kSaveBytes - 100, 0xFF);
    // The file is 16284 bytes long, so the last i is 8141, at offset 16283. That copies 8142 save
    // bytes, the 8192 less the 50 at the end that are 0xFF.
    for (std::size_t i = 0; 2 * i + 1 < file.size(); ++i)
        file[2 * i + 1] = new_save[i];
    write_bytes(path("cut.srm"), file);

    ASSERT_EQ(run(sram_write(path("cut.srm"), true)), kDone) << err_.str();
    EXPECT_EQ(dumper.save_memory(), new_save);
    EXPECT_THAT(out_.str(), HasSubstr("\nFile read as: odd-bytes\n"
                                      "Filled: 100 bytes of 0xFF after the file's end\n"));
    // The cartridge already holds this save by now. The fill is worked out from the file, so the
    // second run reports the same 100 bytes.
    ASSERT_EQ(run(sram_write(path("cut.srm"), true, true)), kDone) << err_.str();
    EXPECT_EQ(json::parse(out_.str())["save"]["filled"], 100);
}

TEST_F(SramCommandsTest, AReadBackDifferenceWritesTheBackupBackAndEndsWithOne) {
    const Bytes old_save = save_pattern(kSaveBytes, 3);
    sim::SimDumper& dumper = attach_md(old_save);
    const std::string file = path("new.srm");
    write_bytes(file, save_pattern(kSaveBytes, 90));
    sim::SimFaults faults;
    // Spoils two bytes of the first write, which the report then gives as two differing bytes from
    // offset 0. The fault is used up by then, so the backup written afterwards arrives whole.
    faults.corrupt_save_writes = 2;
    dumper.set_faults(faults);

    // The run counts as failed although the cartridge ends up as it was, because the save asked
    // for is not on it.
    EXPECT_EQ(run(sram_write(file, true, true)), kFailed);
    EXPECT_EQ(dumper.save_memory(), old_save);
    ASSERT_EQ(backups().size(), 1u);
    const json report = json::parse(out_.str());
    // The report names the version that was written back, so the user can find it in the vault.
    EXPECT_EQ(report["save"]["backup"]["id"], backups()[0].id);
    EXPECT_EQ(report["save"]["read_back"]["first_offset"], 0);
    EXPECT_EQ(report["save"]["read_back"]["differing_bytes"], 2);
    EXPECT_EQ(report["save"]["read_back"]["backup_written_back"], true);
    EXPECT_EQ(report["error"],
              "the save read back differently: 2 bytes differ, the first at "
              "save byte 0x00000000; the cartridge's save (version " +
                  backups()[0].id + ") was written back");
}

TEST_F(SramCommandsTest, WriteAsksOnATerminalAndRefusesWithoutOne) {
    const Bytes old_save = save_pattern(kSaveBytes, 3);
    sim::SimDumper& dumper = attach_md(old_save);
    const std::string file = path("new.srm");
    const Bytes new_save = save_pattern(kSaveBytes, 90);
    write_bytes(file, new_save);

    // With neither --yes nor a terminal there is no one to ask, which is a usage error. An answer
    // of no on a terminal is a plain failure, with another status.
    EXPECT_EQ(run(sram_write(file, false)), kBadUsage);
    EXPECT_THAT(err_.str(), HasSubstr("pass --yes"));
    EXPECT_EQ(run(sram_write(file, false), "n\n", true), kFailed);
    // The question goes to err_, which keeps out_ for results. It can be matched from the start
    // because the text of the run before is gone.
    EXPECT_THAT(err_.str(),
                StartsWith("Write " + file + " to the MD cartridge's save memory? [y/N] "));
    EXPECT_EQ(run(sram_write(file, false), "", true), kFailed);
    // Checked before the accepted run below, which changes both the memory and the vault. Asking
    // comes before the backup, so the refusals leave no version.
    EXPECT_EQ(dumper.save_memory(), old_save);
    EXPECT_TRUE(backups().empty());

    EXPECT_EQ(run(sram_write(file, false), "Y\n", true), kDone) << err_.str();
    EXPECT_EQ(dumper.save_memory(), new_save);
}

TEST_F(SramCommandsTest, AnUnstableReadIsKeptMarkedAndEndsWithOne) {
    const Bytes save = save_pattern(kSaveBytes, 3);
    sim::SimDumper& dumper = attach_md(save);
    sim::SimFaults faults;
    // Two bytes keep changing from read to read, so no read can equal an earlier one.
    faults.unstable_save_bytes = 2;
    dumper.set_faults(faults);
    EXPECT_EQ(run(sram_read("", SaveLayout::Packed, true)), kFailed);
    const json report = json::parse(out_.str());
    // A steady save is settled after 2 reads. Here the command goes on to 5 before it gives up and
    // counts the bytes that never agreed.
    EXPECT_EQ(report["save"]["reads"]["count"], 5);
    EXPECT_EQ(report["save"]["reads"]["unsettled_bytes"], 2);
    EXPECT_EQ(report["save"]["version"]["unstable"], true);
    EXPECT_THAT(report["error"].get<std::string>(),
                HasSubstr("the save memory read differently each time: 2 bytes never agreed"));
    // What was read is still kept, as it may be all that can be had of the save, but it is marked
    // so that it is not taken for a good one.
    const std::vector<SaveVersion> kept = vault().versions().versions;
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_TRUE(kept[0].unstable);
}

TEST_F(SramCommandsTest, SavesListsPrunesAndWritesVersionsBack) {
    const Bytes first = save_pattern(kSaveBytes, 3);
    sim::SimDumper& dumper = attach_md(first);
    // Three runs make three versions: this read stores the first save, the write backs that save
    // up again before replacing it, and the last read stores the second save.
    ASSERT_EQ(run(sram_read("", SaveLayout::Packed)), kDone) << err_.str();
    const Bytes second = save_pattern(kSaveBytes, 90);
    write_bytes(path("new.srm"), second);
    ASSERT_EQ(run(sram_write(path("new.srm"), true)), kDone) << err_.str();
    ASSERT_EQ(run(sram_read("", SaveLayout::Packed)), kDone) << err_.str();

    CommandLine saves;
    saves.command = Command::Saves;
    saves.json = true;
    ASSERT_EQ(run(saves), kDone) << err_.str();
    const json listed = json::parse(out_.str())["versions"];
    // The list is newest first, so the second save leads. The first save appears twice, since
    // equal bytes still make a version for each time they were kept.
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0]["sha1"], save_sha1(second));
    EXPECT_EQ(listed[0]["source"], "cartridge");
    EXPECT_EQ(listed[1]["sha1"], save_sha1(first));
    EXPECT_EQ(listed[1]["source"], "before_write");
    EXPECT_EQ(listed[2]["sha1"], save_sha1(first));
    EXPECT_EQ(listed[2]["size"], kSaveBytes);
    EXPECT_EQ(listed[2]["console"], "md");
    saves.game = "no such game";
    // A filter that matches nothing gives an empty list and not a failure.
    ASSERT_EQ(run(saves), kDone);
    EXPECT_TRUE(json::parse(out_.str())["versions"].empty());

    // The first save back onto the cartridge, by its version.
    CommandLine back = sram_write("", true);
    // The oldest version holds the first save. Writing it backs up the second save before that is
    // replaced, which makes a fourth version.
    back.save_version = listed[2]["id"];
    ASSERT_EQ(run(back), kDone) << err_.str();
    EXPECT_EQ(dumper.save_memory(), first);

    CommandLine prune;
    prune.command = Command::SavesPrune;
    prune.keep = 1;
    ASSERT_EQ(run(prune), kDone) << err_.str();
    // Four versions less the one kept makes 3, yet only 1 file goes: versions with equal bytes
    // share a file. Both versions of the first save are removed and its file with them, while the
    // second save's file is still needed by the backup that stays.
    EXPECT_EQ(out_.str(), "Removed: 3 versions, 1 file\n");
    const std::vector<SaveVersion> left = vault().versions().versions;
    ASSERT_EQ(left.size(), 1u);
    EXPECT_EQ(left[0].source, "before_write");
    EXPECT_EQ(vault().bytes_of(left[0]), second);
}

// A version of another game than the cartridge's (this one has no header) is refused, naming
// both, until --force-other-game; then it is written and the JSON says so.
TEST_F(SramCommandsTest, AVersionOfAnotherGameNeedsForceOtherGame) {
    const Bytes cartridge_save = save_pattern(kSaveBytes, 3);
    sim::SimDumper& dumper = attach_md(cartridge_save);
    SaveGame other;
    other.name = "Phantasy Star II (USA, Europe)";
    other.serial = "GM 00005501-01";
    other.checksum = "0x0e4a";
    const Bytes other_save = save_pattern(kSaveBytes, 77);
    // Stored straight into the vault, as no cartridge of that game is attached. Its source is
    // "cartridge", so backups() does not count it.
    const auto version = vault().store(other, other_save, "cartridge");
    ASSERT_TRUE(version);

    // --yes is given from the start, to show that it answers the question about writing but does
    // not allow another game's save.
    CommandLine line = sram_write("", true, true);
    line.save_version = version->id;
    EXPECT_EQ(run(line), kFailed);
    const json refused = json::parse(out_.str());
    EXPECT_EQ(refused["error"],
              "the cartridge in the dumper is an unknown game (no header), but save version " +
                  version->id +
                  " is a save of Phantasy Star II (USA, Europe): nothing was written; pass "
                  "--force-other-game to write it all the same");
    EXPECT_EQ(refused["save"]["other_game"], true);
    EXPECT_EQ(dumper.save_memory(), cartridge_save);
    // The games are compared before the backup is made, so the refusal touches neither the
    // cartridge nor the vault.
    EXPECT_TRUE(backups().empty());

    // Nothing else in the line changes, so the flag alone turns the refusal into a write.
    line.force_other_game = true;
    ASSERT_EQ(run(line), kDone) << out_.str();
    const json written = json::parse(out_.str());
    EXPECT_EQ(written["save"]["save_game"], "Phantasy Star II (USA, Europe)");
    EXPECT_EQ(written["save"]["cartridge_game"], "");
    // Still true after the write: it reports that the games differ, not that the write was
    // refused.
    EXPECT_EQ(written["save"]["other_game"], true);
    EXPECT_EQ(dumper.save_memory(), other_save);
    // Forcing the write does not skip the backup, so the cartridge's own save can be brought back.
    ASSERT_EQ(backups().size(), 1u);
    EXPECT_EQ(vault().bytes_of(backups()[0]), cartridge_save);
}

TEST_F(SramCommandsTest, NoDumperEndsWithThree) {
    // No test cartridge is attached here, so the search of the drives finds nothing.
    EXPECT_EQ(run(sram_read(path("x.srm"), SaveLayout::Packed, true)), kNoDumper);
    EXPECT_EQ(json::parse(out_.str())["error"], "no dumper found on the drives D to Z");
    // The file does not exist either, as the read above saved nothing, but the missing dumper is
    // what the status reports.
    EXPECT_EQ(run(sram_write(path("x.srm"), true)), kNoDumper);
}

}  // namespace
}  // namespace kestrel::cli
