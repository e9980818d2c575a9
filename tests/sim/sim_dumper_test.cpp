// The simulated dumper on its own: its files, the blocks it accepts and rejects, its
// faults and its behaviour under concurrent use.

#include "sim/sim_dumper.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ostream>
#include <string>
#include <thread>

#include "device/checksums.h"
#include "sim/block_crc.h"
#include "sim_fixtures.h"

namespace kestrel::sim {
namespace {

using testing::command_block;
using ::testing::ElementsAre;
using testing::kBank;
using testing::kKiB;
using testing::patterned_rom;
using testing::test_firmware_id;

constexpr std::size_t kMiB = 1024 * kKiB;

// Sizes the buffer from file_size and expects one read to fill it. After a short read the test is
// marked failed, but the caller still gets a full-sized buffer whose unread part is zero.
std::vector<std::uint8_t> read_all(SimDumper& dumper, std::string_view name) {
    std::vector<std::uint8_t> bytes(dumper.file_size(name));
    EXPECT_EQ(dumper.read_file(name, 0, bytes.data(), bytes.size()),
              static_cast<long>(bytes.size()));
    return bytes;
}

// Sends the message as a single write. The result tells whether the write was accepted, not
// whether its blocks were good: a write with damaged blocks still returns true and shows up in
// bad_blocks().
bool send(SimDumper& dumper, const std::vector<std::uint8_t>& message) {
    return dumper.write_commands(message.data(), message.size());
}

// Puts the blocks end to end, so that a test can send several in one write and see how a bad one
// affects its neighbours.
std::vector<std::uint8_t> joined(std::initializer_list<std::vector<std::uint8_t>> blocks) {
    std::vector<std::uint8_t> message;
    for (const auto& block : blocks) {
        message.insert(message.end(), block.begin(), block.end());
    }
    return message;
}

// 0x31C3 is the published check value of CRC-16/XMODEM for these nine digits. The same polynomial
// started from 0xFFFF would give 0x29B1, so this also pins the zero start value.
TEST(BlockCrc, GivesTheStandardCheckValue) {
    const std::string check = "123456789";
    EXPECT_EQ(block_crc16(reinterpret_cast<const std::uint8_t*>(check.data()), check.size()),
              0x31C3);
}

// write_cart_byte blocks written out by hand, CRC endings included, so that the model's
// check is tested against known bytes rather than against another CRC routine.
struct KnownBlock {
    // Twice the cartridge address, as the 8-bit view spends two bytes on each address: 0x1FFFE
    // stands for 0xFFFF and 0x1FFFA for 0xFFFD.
    std::uint32_t address_field;
    std::uint8_t value;
    std::uint8_t crc_high;
    std::uint8_t crc_low;
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe the parameter;
// without it a failure would show raw bytes. The int conversion prints value as a number instead
// of a character.
void PrintTo(const KnownBlock& known, std::ostream* out) {
    *out << std::hex << "address field 0x" << known.address_field << " value " << int{known.value};
}

class KnownBlocks : public ::testing::TestWithParam<KnownBlock> {};

TEST_P(KnownBlocks, AreCarriedOutAndRecorded) {
    const KnownBlock& known = GetParam();
    std::vector<std::uint8_t> block(512, 0);
    // The command 0x0613 and the address field go low byte first, so 0x1FFFE is sent as FE FF 01
    // 00. The value to write sits at byte 9, and the rest of the block up to the CRC stays zero.
    const std::uint8_t head[] = {0x5A,
                                 0x13,
                                 0x06,
                                 static_cast<std::uint8_t>(known.address_field),
                                 static_cast<std::uint8_t>(known.address_field >> 8),
                                 static_cast<std::uint8_t>(known.address_field >> 16),
                                 static_cast<std::uint8_t>(known.address_field >> 24),
                                 0x01,
                                 0x00,
                                 known.value,
                                 0x00};
    std::copy(std::begin(head), std::end(head), block.begin());
    // The CRC goes high byte first, the opposite of the fields at the head of the block.
    block[510] = known.crc_high;
    block[511] = known.crc_low;

    SimDumper dumper(Console::SMS, patterned_rom(256 * kKiB), "SIM", test_firmware_id());
    ASSERT_TRUE(send(dumper, block));
    // The record keeps the address field as sent, without halving it to a cartridge address.
    EXPECT_THAT(dumper.commands(),
                ElementsAre(SimCommand{0x0613, known.address_field, known.value}));
    EXPECT_EQ(dumper.bad_blocks(), 0u);
}

// The second block differs from the first only in its value and from the third only in its
// address, so both fields are seen to take part in the CRC.
INSTANTIATE_TEST_SUITE_P(WriteCartByte, KnownBlocks,
                         ::testing::Values(KnownBlock{0x1FFFE, 3, 0x0A, 0x44},
                                           KnownBlock{0x1FFFE, 0, 0xF7, 0x9E},
                                           KnownBlock{0x1FFFA, 0, 0x71, 0xFB}));

// A damaged block between two good ones: it is ignored and counted, the others run.
struct Damage {
    const char* what;
    // A plain function pointer is enough because the lambdas in the table capture nothing.
    void (*apply)(std::vector<std::uint8_t>& block);
};

// Makes a changed block's CRC right again. The CRC covers bytes 0 to 509 and is stored high byte
// first in the last two. It comes from crc16_xmodem rather than the simulator's own block_crc16.
void reseal(std::vector<std::uint8_t>& block) {
    const std::uint16_t crc = crc16_xmodem(block.data(), 510);
    block[510] = static_cast<std::uint8_t>(crc >> 8);
    block[511] = static_cast<std::uint8_t>(crc);
}

// Each entry breaks one thing. The first is resealed so that only its lead byte is at fault; the
// others leave the CRC disagreeing with the content. Swapping the CRC bytes is damage only if they
// differ, as 0x0A and 0x44 do for the known block with the same command, address and value. Byte
// 509 is the last one the CRC covers.
const Damage kDamages[] = {
    {"lead byte other than 0x5A, CRC matching it",
     [](std::vector<std::uint8_t>& b) {
         b[0] = 0xA5;
         reseal(b);
     }},
    {"CRC high byte wrong", [](std::vector<std::uint8_t>& b) { b[510] ^= 0x80; }},
    {"CRC low byte wrong", [](std::vector<std::uint8_t>& b) { b[511] ^= 0x01; }},
    {"CRC stored low byte first", [](std::vector<std::uint8_t>& b) { std::swap(b[510], b[511]); }},
    {"value changed after the CRC was computed", [](std::vector<std::uint8_t>& b) { b[9] = 4; }},
    {"padding byte changed after the CRC was computed",
     [](std::vector<std::uint8_t>& b) { b[509] = 1; }},
};

TEST(SimDumperBlocks, IgnoresAndCountsEachDamagedBlock) {
    for (const Damage& damage : kDamages) {
        SCOPED_TRACE(damage.what);
        // A new dumper for each damage, so that the command list and the count of bad blocks start
        // from nothing.
        SimDumper dumper(Console::SMS, patterned_rom(256 * kKiB), "SIM", test_firmware_id());
        // The bad block has an address that neither good block uses, so it would stand out in the
        // list if it were carried out.
        std::vector<std::uint8_t> bad = command_block(0x0613, 2 * 0xFFFF, 3);
        damage.apply(bad);
        const auto message = joined(
            {command_block(0x0613, 2 * 0xFFFD, 1), bad, command_block(0x0613, 2 * 0xFFFE, 2)});

        // Damage inside a message does not fail the write; only the count and the missing command
        // give it away.
        ASSERT_TRUE(send(dumper, message));
        EXPECT_THAT(dumper.commands(), ElementsAre(SimCommand{0x0613, 2 * 0xFFFD, 1},
                                                   SimCommand{0x0613, 2 * 0xFFFE, 2}));
        EXPECT_EQ(dumper.bad_blocks(), 1u);
    }
}

TEST(SimDumperBlocks, CountsATornTailAsABadBlock) {
    SimDumper dumper(Console::MD, patterned_rom(128 * kKiB), "SIM", test_firmware_id());
    auto message = command_block(0xFFF0, 0, 0);
    // Grows the message to 612 bytes: one whole block and 100 bytes of a second. The tail begins
    // with the right lead byte, so it is its length that makes it incomplete.
    message.resize(512 + 100, 0x5A);
    ASSERT_TRUE(send(dumper, message));
    EXPECT_THAT(dumper.commands(), ElementsAre(SimCommand{0xFFF0, 0, 0}));
    EXPECT_EQ(dumper.bad_blocks(), 1u);

    // The same fragment without a whole block before it is counted too, and it does not join up
    // with the tail of the previous write.
    const std::vector<std::uint8_t> fragment(100, 0x5A);
    ASSERT_TRUE(send(dumper, fragment));
    EXPECT_EQ(dumper.commands().size(), 1u);
    EXPECT_EQ(dumper.bad_blocks(), 2u);

    // An empty write (the command file truncated) carries nothing and is not a bad block.
    ASSERT_TRUE(dumper.write_commands(nullptr, 0));
    EXPECT_EQ(dumper.bad_blocks(), 2u);
}

TEST(SimDumperStatus, HoldsTheFirmwareIdAndTheRepliesOfTheReadingCommands) {
    const auto id = test_firmware_id();
    SimDumper dumper(Console::MD, patterned_rom(128 * kKiB), "SIM", id);

    auto status = read_all(dumper, SimDumper::kStatusFile);
    ASSERT_GE(status.size(), 0x8800u);  // the probe's bounce read at 0x8000 lies inside
    EXPECT_TRUE(std::equal(id.begin(), id.end(), status.begin() + 0x8000));
    // Blanks the id just checked, so that the next test can demand zero everywhere in the file.
    std::fill(status.begin() + 0x8000, status.begin() + 0x8010, 0);
    EXPECT_TRUE(std::all_of(status.begin(), status.end(), [](auto b) { return b == 0; }))
        << "only the firmware id is set before any command";

    // The reply holds the low 16 bits of the address field, low byte first: 0x1234BEEF gives EF
    // BE, and the upper half 0x1234 does not appear.
    ASSERT_TRUE(send(dumper, command_block(0xE2F0, 0x1234BEEF, 0)));
    status = read_all(dumper, SimDumper::kStatusFile);
    EXPECT_THAT(std::vector<std::uint8_t>(status.begin(), status.begin() + 16),
                ElementsAre(0xEF, 0xBE, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0));

    // This command puts the firmware id at the start of the file, replacing the reply left by the
    // previous command.
    ASSERT_TRUE(send(dumper, command_block(0x04F0, 0, 0)));
    status = read_all(dumper, SimDumper::kStatusFile);
    EXPECT_TRUE(std::equal(id.begin(), id.end(), status.begin()));

    // A command without a reply leaves the last reply in place.
    ASSERT_TRUE(send(dumper, command_block(0x0AF0, 0, 0)));
    EXPECT_EQ(read_all(dumper, SimDumper::kStatusFile), status);
}

TEST(SimDumperFiles, ReadsDeliverWhatIsThereAndFailForOtherNames) {
    SimDumper dumper(Console::MD, patterned_rom(128 * kKiB), "SIM", test_firmware_id());
    std::uint8_t buffer[100];
    const std::uint64_t status_size = dumper.file_size(SimDumper::kStatusFile);
    // A read that runs past the end delivers what is left, here 10 of the 100 bytes asked for.
    // Starting exactly at the end gives 0, which is not an error; -1 is kept for reads that fail.
    EXPECT_EQ(dumper.read_file(SimDumper::kStatusFile, status_size - 10, buffer, 100), 10);
    EXPECT_EQ(dumper.read_file(SimDumper::kStatusFile, status_size, buffer, 100), 0);
    // The ROM file spans 16 MiB although the cartridge has only 128 KiB, so its last byte can
    // still be read.
    EXPECT_EQ(dumper.read_file(SimDumper::kRomFile, 16 * kMiB - 1, buffer, 100), 1);
    EXPECT_EQ(dumper.read_file(SimDumper::kCommandFile, 0, buffer, 100), 0);
    EXPECT_EQ(dumper.read_file("README.TXT", 0, buffer, 100), -1);
    EXPECT_FALSE(SimDumper::is_device_file("dump.rom"));
}

TEST(SimDumperFiles, SizesCoverEachConsolesAddressSpace) {
    SimDumper md(Console::MD, patterned_rom(128 * kKiB), "SIM", test_firmware_id());
    SimDumper sms(Console::SMS, patterned_rom(32 * kKiB), "SIM", test_firmware_id());
    EXPECT_EQ(md.file_size(SimDumper::kRomFile), 16 * kMiB);
    EXPECT_EQ(SimDumper::max_rom_size(Console::MD), 16 * kMiB);
    // The SMS has 0x10000 addresses and the view gives each two bytes, hence 128 KiB. The largest
    // ROM is set by the number of banks instead, as paging reaches more than the view shows at
    // once.
    EXPECT_EQ(sms.file_size(SimDumper::kRomFile), 128 * kKiB);
    EXPECT_EQ(SimDumper::max_rom_size(Console::SMS), 256 * kBank);
}

struct MdRead {
    std::size_t rom_size;
    std::uint64_t offset;
    std::size_t length;
};

// Printed in hex because the sizes and offsets are easier to recognise that way in a failure
// message.
void PrintTo(const MdRead& read, std::ostream* out) {
    *out << std::hex << "ROM 0x" << read.rom_size << " offset 0x" << read.offset << " length 0x"
         << read.length;
}

class MdMirroring : public ::testing::TestWithParam<MdRead> {};

TEST_P(MdMirroring, RepeatsTheRomAcrossTheAddressSpace) {
    const MdRead& read = GetParam();
    const auto rom = patterned_rom(read.rom_size);
    SimDumper dumper(Console::MD, rom, "SIM", test_firmware_id());
    std::vector<std::uint8_t> bytes(read.length);
    ASSERT_EQ(dumper.read_file(SimDumper::kRomFile, read.offset, bytes.data(), bytes.size()),
              static_cast<long>(read.length));
    for (std::size_t i = 0; i < read.length; ++i) {
        // The expected byte is found by wrapping the file offset at the ROM size. With a 96 KiB
        // ROM read from 64 KiB, the byte 32 KiB into the buffer is ROM byte 0 again. The assertion
        // stops at the first wrong byte instead of listing thousands.
        ASSERT_EQ(bytes[i], rom[(read.offset + i) % rom.size()]) << "offset " << read.offset + i;
    }
}

// The cases place the wrap at different points: none within the read, in its middle, and at a ROM
// size where masking the offset instead of dividing would give wrong bytes.
INSTANTIATE_TEST_SUITE_P(
    Reads, MdMirroring,
    ::testing::Values(MdRead{512 * kKiB, 0, 512 * kKiB},            // the ROM itself
                      MdRead{512 * kKiB, 512 * kKiB - 4096, 8192},  // across the ROM's end
                      MdRead{512 * kKiB, 16 * kMiB - 128 * kKiB, 128 * kKiB},  // end of space
                      MdRead{96 * kKiB, 64 * kKiB, 128 * kKiB},  // size not a power of 2
                      MdRead{4 * kMiB, 3 * kMiB, 2 * kMiB}));    // several runs

// With no ROM there is no size to wrap at, so this case needs its own path. The read still
// delivers its full length, and the buffer starts as zeros so that the 0xFF bytes must come from
// the dumper.
TEST(SimDumperFiles, EmptyMdCartridgeReadsAsOpenBus) {
    SimDumper dumper(Console::MD, {}, "SIM", test_firmware_id());
    std::vector<std::uint8_t> bytes(4096, 0);
    ASSERT_EQ(dumper.read_file(SimDumper::kRomFile, 1024, bytes.data(), bytes.size()), 4096);
    EXPECT_TRUE(std::all_of(bytes.begin(), bytes.end(), [](auto b) { return b == 0xFF; }));
}

TEST(SimDumperFiles, SmsViewHoldsCartridgeBytesAtOddOffsetsOnly) {
    const auto rom = patterned_rom(32 * kKiB);
    SimDumper dumper(Console::SMS, rom, "SIM", test_firmware_id());
    const auto view = read_all(dumper, SimDumper::kRomFile);
    for (std::size_t address = 0; address < 0x10000; ++address) {
        ASSERT_EQ(view[2 * address], 0xFF) << "even offset of address " << address;
        // Cartridge bytes show below 0xC000, and a 32 KiB ROM repeats there: address 0x8000 shows
        // ROM byte 0. From 0xC000 up the odd offsets read 0xFF as well.
        const std::uint8_t expected = address < 0xC000 ? rom[address % rom.size()] : 0xFF;
        ASSERT_EQ(view[2 * address + 1], expected) << "address " << address;
    }
}

TEST(SimDumperFaults, PulledOutCartridgeFailsReadsCountedFromWhenSet) {
    SimDumper dumper(Console::MD, patterned_rom(128 * kKiB), "SIM", test_firmware_id());
    std::uint8_t buffer[1024];
    // This read comes before the faults are set, so it must not use up any of the two reads
    // allowed below.
    ASSERT_EQ(dumper.read_file(SimDumper::kRomFile, 0, buffer, sizeof buffer), 1024);

    // The first field is how many more ROM reads succeed before the cartridge counts as pulled
    // out; with 2, the third read from here fails and so do later ones.
    dumper.set_faults(SimFaults{2, false, false});
    EXPECT_EQ(dumper.read_file(SimDumper::kRomFile, 0, buffer, sizeof buffer), 1024);
    EXPECT_EQ(dumper.read_file(SimDumper::kRomFile, 1024, buffer, sizeof buffer), 1024);
    EXPECT_EQ(dumper.read_file(SimDumper::kRomFile, 2048, buffer, sizeof buffer), -1);
    EXPECT_EQ(dumper.read_file(SimDumper::kRomFile, 0, buffer, sizeof buffer), -1);
    // Three matches the reads that succeeded, one before the faults were set and two after.
    EXPECT_EQ(dumper.rom_reads(), 3u);
    // The status file is not the cartridge: it stays readable.
    EXPECT_EQ(dumper.read_file(SimDumper::kStatusFile, 0x8000, buffer, 16), 16);

    // Default faults put the cartridge back, and reading works again at once.
    dumper.set_faults({});
    EXPECT_EQ(dumper.read_file(SimDumper::kRomFile, 0, buffer, sizeof buffer), 1024);
}

TEST(SimDumperFaults, NoStatusFailsOnlyTheStatusFile) {
    SimDumper dumper(Console::MD, patterned_rom(128 * kKiB), "SIM", test_firmware_id());
    // An empty first field sets no limit on ROM reads; the last flag makes the status file fail.
    dumper.set_faults(SimFaults{std::nullopt, false, true});
    std::uint8_t buffer[16];
    EXPECT_EQ(dumper.read_file(SimDumper::kStatusFile, 0x8000, buffer, sizeof buffer), -1);
    EXPECT_EQ(dumper.read_file(SimDumper::kRomFile, 0, buffer, sizeof buffer), 16);
}

TEST(SimDumperFaults, FailingCommandsCarryOutAndRecordNothing) {
    const auto rom = patterned_rom(256 * kKiB);
    SimDumper dumper(Console::SMS, rom, "SIM", test_firmware_id());
    // Taken before the fault is set, to compare with the view after the failed command.
    const auto before = read_all(dumper, SimDumper::kRomFile);
    dumper.set_faults(SimFaults{std::nullopt, true, false});

    EXPECT_FALSE(send(dumper, command_block(0x0613, 2 * 0xFFFF, 5)));
    EXPECT_TRUE(dumper.commands().empty());
    // The write as a whole fails, so its block is not judged and does not count as bad.
    EXPECT_EQ(dumper.bad_blocks(), 0u);
    EXPECT_EQ(read_all(dumper, SimDumper::kRomFile), before);
}

// The bytes a read should deliver under unstable reads every `every` bytes, read number
// `read` since the faults were set: the cartridge view with the documented bits flipped.
std::vector<std::uint8_t> disturbed(std::vector<std::uint8_t> view, std::uint64_t offset,
                                    std::size_t every, std::size_t read) {
    for (std::size_t i = 0; i < view.size(); ++i) {
        // Adding the read number moves the pattern one byte towards the start on each read. With
        // every 7 at offset 100, read 1 flips bit 1 of byte 4 (100 + 4 + 1 = 105) and read 2 flips
        // bit 2 of byte 3.
        if ((offset + i + read) % every == 0) {
            view[i] ^= static_cast<std::uint8_t>(1u << (read % 8));
        }
    }
    return view;
}

// Makes exactly one read_file call. That matters under unstable reads, where the flipped bytes and
// bit depend on how many reads came before.
std::vector<std::uint8_t> read_rom(SimDumper& dumper, std::uint64_t offset, std::size_t length) {
    std::vector<std::uint8_t> bytes(length);
    EXPECT_EQ(dumper.read_file(SimDumper::kRomFile, offset, bytes.data(), length),
              static_cast<long>(length));
    return bytes;
}

TEST(SimDumperFaults, ReadsAreStableUnlessUnstableReadsAreSet) {
    const auto rom = patterned_rom(128 * kKiB);
    SimDumper dumper(Console::MD, rom, "SIM", test_firmware_id());
    const std::vector<std::uint8_t> expected(rom.begin() + 1000, rom.begin() + 5096);
    EXPECT_EQ(read_rom(dumper, 1000, 4096), expected);
    EXPECT_EQ(read_rom(dumper, 1000, 4096), expected);

    // Named fields are set here instead of a braced list, so the other faults keep their defaults.
    SimFaults faults;
    faults.unstable_reads = 3;
    dumper.set_faults(faults);
    EXPECT_NE(read_rom(dumper, 1000, 4096), expected);
    dumper.set_faults({});
    EXPECT_EQ(read_rom(dumper, 1000, 4096), expected);
}

// The length must be at least every, or a read could fall between two flipped bytes and equal the
// cartridge, which the test takes as a failure.
struct Unstable {
    Console console;
    std::size_t every;
    std::uint64_t offset;
    std::size_t length;
};

void PrintTo(const Unstable& u, std::ostream* out) {
    *out << (u.console == Console::MD ? "MD" : "SMS") << " every " << u.every << " bytes, "
         << u.length << " bytes at " << u.offset;
}

class UnstableReads : public ::testing::TestWithParam<Unstable> {};

// Three reads of the same bytes: each differs from the cartridge and from the others,
// in exactly the bytes and bit documented, counted from when the faults were set.
TEST_P(UnstableReads, FlipABitInEveryNthByteThatMovesFromReadToRead) {
    const Unstable& u = GetParam();
    SimDumper dumper(u.console, patterned_rom(256 * kKiB), "SIM", test_firmware_id());
    // Read while no fault is set, so it is the undisturbed view and does not count towards the
    // read numbers below.
    const std::vector<std::uint8_t> view = read_rom(dumper, u.offset, u.length);
    SimFaults faults;
    faults.unstable_reads = u.every;
    dumper.set_faults(faults);

    std::vector<std::vector<std::uint8_t>> reads;
    // Counts from 1 because the first read after set_faults is number one in the pattern.
    for (std::size_t read = 1; read <= 3; ++read) {
        reads.push_back(read_rom(dumper, u.offset, u.length));
        EXPECT_EQ(reads.back(), disturbed(view, u.offset, u.every, read)) << "read " << read;
        // Guards the comparison above: if disturbed changed nothing, a dumper that ignored the
        // fault would pass it.
        EXPECT_NE(reads.back(), view) << "read " << read;
    }
    // Holds even when each byte is flipped in each read (every is 1), because the flipped bit
    // moves on as well.
    EXPECT_NE(reads[0], reads[1]);
    EXPECT_NE(reads[1], reads[2]);
}

INSTANTIATE_TEST_SUITE_P(SimDumperFaults, UnstableReads,
                         ::testing::Values(Unstable{Console::MD, 1, 0, 16},
                                           Unstable{Console::MD, 2, 7, 2},
                                           Unstable{Console::MD, 7, 100, 7},
                                           Unstable{Console::MD, 4096, 12345, 4096},
                                           Unstable{Console::MD, 4096, 0, 128 * kKiB},
                                           Unstable{Console::SMS, 5, 2 * 0x4000, 2 * kBank}));

// Readers on several threads while another pages: each read shows one whole bank, never
// a mix of two, because commands and reads take turns on the dumper's lock.
TEST(SimDumperConcurrency, ReadsNeverSeeAHalfDoneBankSwitch) {
    const auto rom = patterned_rom(256 * kKiB);
    SimDumper dumper(Console::SMS, rom, "SIM", test_firmware_id());
    // The counters are shared by the two readers and the main thread, so they are atomic; done
    // tells the readers to stop.
    std::atomic<bool> done{false};
    std::atomic<int> reads{0};
    std::atomic<int> torn{0};

    auto reader = [&] {
        // Two bytes of the view for each cartridge address, so twice the bank size shows one whole
        // bank.
        std::vector<std::uint8_t> wide(2 * kBank);
        while (!done) {
            // The window at 0x4000 of the 8-bit view.
            if (dumper.read_file(SimDumper::kRomFile, 2 * 0x4000, wide.data(), wide.size()) !=
                static_cast<long>(wide.size())) {
                ++torn;
                continue;
            }
            // Exactly one bank must match the window. No match means a mix of banks, and more than
            // one would mean that the ROM's banks are not distinct and the test could prove
            // nothing.
            int matches = 0;
            for (std::size_t bank = 0; bank < rom.size() / kBank; ++bank) {
                bool same = true;
                for (std::size_t i = 0; i < kBank && same; ++i) {
                    same = wide[2 * i + 1] == rom[bank * kBank + i];
                }
                matches += same;
            }
            // A window that does not match exactly one bank adds one here, the same counter that a
            // failed or short read raises.
            torn += matches != 1;
            ++reads;
        }
    };
    std::thread first(reader);
    std::thread second(reader);
    // Page for as long as it takes the readers to see a few hundred windows.
    std::size_t sent = 0;
    // Gathered here and checked after the threads are joined. A fatal assertion inside the loop
    // would return while they still run, and destroying a joinable std::thread ends the program.
    bool all_sent = true;
    while (reads < 300) {
        // The 256 KiB ROM has 16 banks, so the bank number cycles through 0 to 15.
        all_sent &= send(dumper, command_block(0x0613, 2 * 0xFFFF, sent % 16));
        ++sent;
    }
    // Must be set before the joins, since the readers loop until they see it.
    done = true;
    first.join();
    second.join();
    EXPECT_TRUE(all_sent);
    EXPECT_EQ(torn, 0);
    // Checked once the readers have stopped: each block sent while they were reading was carried
    // out and recorded, with none lost.
    EXPECT_EQ(dumper.commands().size(), sent);
}

}  // namespace
}  // namespace kestrel::sim
