/*
 * Checks the 512-byte command blocks that the device functions write to a command file, and the
 * replies they read from a status file, all on a fake platform that records opens, reads and
 * writes. Each test calls a function, then compares the command file with a block built
 * independently by the fixture. Some functions send several blocks, which must go out in a single
 * write. The failure tests switch on the fake's failing creates, writes or reads and check what is
 * returned and what was still attempted.
 */
#include "device/command_blocks.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

#include "device/checksums.h"
#include "tests/device/fake_platform.h"

namespace kestrel {
namespace {

using test::FakePlatformTest;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Bytes = std::vector<std::uint8_t>;

// Both paths carry the drive letter that SetUp gives device_link, so the three have to change
// together.
const char* const kCommandPath = "E:\\CMD.CMD";
const char* const kStatusPath = "E:\\K-DRIVER.DMP";

class CommandBlocksTest : public FakePlatformTest {
  protected:
    void SetUp() override {
        FakePlatformTest::SetUp();
        device_link.drive_letter = 'E';
    }

    // Indexing the map adds an empty file when there is none, so a test of whether the file exists
    // has to ask fake.files.count before calling this.
    const Bytes& command_file() { return fake.files[kCommandPath]; }

    // The block as the device must receive it: lead byte, code, parameters, CRC high first.
    static Bytes expected_block(std::uint16_t code, const Bytes& params_from_3) {
        // Zero filling matters: bytes no parameter covers must reach the device as zero.
        // Parameters may take at most 507 bytes, 3 to 509, before they run into the CRC.
        Bytes block(512, 0);
        block[0] = 0x5A;
        block[1] = static_cast<std::uint8_t>(code);
        block[2] = static_cast<std::uint8_t>(code >> 8);
        std::copy(params_from_3.begin(), params_from_3.end(), block.begin() + 3);
        // The CRC covers bytes 0 to 509, lead byte and code included, so it is taken only after
        // the parameters are in place. The code goes low byte first (0x0613 as 13 06), the CRC
        // high byte first.
        const std::uint16_t crc = crc16_xmodem(block.data(), 510);
        block[510] = static_cast<std::uint8_t>(crc >> 8);
        block[511] = static_cast<std::uint8_t>(crc);
        return block;
    }

    // Bytes [from, to) of the command file are all zero.
    bool zero_between(std::size_t from, std::size_t to) {
        const Bytes& file = command_file();
        return std::all_of(file.begin() + from, file.begin() + to, [](auto b) { return b == 0; });
    }
};

// The head includes the lead byte and the code, so its parameters start at index 3. The literal
// CRC bytes check the block without relying on crc16_xmodem, which expected_block uses.
struct CartByteCase {
    std::uint32_t address;
    std::int32_t value;
    Bytes head;                                                // bytes 0..10
    std::optional<std::pair<std::uint8_t, std::uint8_t>> crc;  // bytes 510, 511 when known
};

TEST_F(CommandBlocksTest, WriteCartByteBlocks) {
    // The address is doubled and stored low byte first in bytes 3 to 6: 0xFFFF becomes 0x1FFFE,
    // sent as FE FF 01 00, and 0x1234 becomes 0x2468, sent as 68 24 00 00. The value follows in
    // bytes 9 and 10, so -1 fills both with FF.
    const std::vector<CartByteCase> cases = {
        {0xFFFF,
         3,
         {0x5A, 0x13, 0x06, 0xFE, 0xFF, 0x01, 0x00, 0x01, 0x00, 0x03, 0x00},
         {{0x0A, 0x44}}},
        {0xFFFF,
         0,
         {0x5A, 0x13, 0x06, 0xFE, 0xFF, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00},
         {{0xF7, 0x9E}}},
        {0xFFFD,
         0,
         {0x5A, 0x13, 0x06, 0xFA, 0xFF, 0x01, 0x00, 0x01, 0x00, 0x00, 0x00},
         {{0x71, 0xFB}}},
        // The value is 16 bits wide; the address doubles into "DUMP.ROM" units.
        {0x0000, 0x1234, {0x5A, 0x13, 0x06, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x34, 0x12}, {}},
        {0x1234, -1, {0x5A, 0x13, 0x06, 0x68, 0x24, 0x00, 0x00, 0x01, 0x00, 0xFF, 0xFF}, {}},
    };
    for (const CartByteCase& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << std::hex << "address 0x" << c.address << " value 0x" << c.value);
        // Forgets the previous case's write, so that the count of one below speaks for this call
        // alone.
        fake.writes.clear();
        EXPECT_EQ(write_cart_byte(c.address, c.value), 512);
        ASSERT_EQ(command_file().size(), 512u);
        EXPECT_THAT(Bytes(command_file().begin(), command_file().begin() + 11),
                    ElementsAreArray(c.head));
        EXPECT_TRUE(zero_between(11, 510));
        if (c.crc) {
            EXPECT_THAT(Bytes(command_file().begin() + 510, command_file().end()),
                        ElementsAre(c.crc->first, c.crc->second));
        }
        EXPECT_EQ(command_file(), expected_block(0x0613, Bytes(c.head.begin() + 3, c.head.end())));
        ASSERT_EQ(fake.writes.size(), 1u);
        EXPECT_EQ(fake.writes[0].path, kCommandPath);
    }
}

TEST_F(CommandBlocksTest, WriteCartBytesSendsOneBlockPerByteInOneWrite) {
    // The address field is taken as given: odd MD bus addresses stay odd, nothing doubles.
    const std::vector<CartByteWrite> writes = {
        {0x200001, 0xA5}, {0x200003, 0x00}, {0x200000, 0xFF}, {0x00010000, 0x5A}};
    // The result is the total of bytes sent, not the number of cart bytes: four writes give 2048.
    EXPECT_EQ(write_cart_bytes(writes.data(), static_cast<std::uint32_t>(writes.size())),
              static_cast<int>(writes.size() * 512));
    ASSERT_EQ(fake.writes.size(), 1u) << "all blocks go out in one write";
    ASSERT_EQ(command_file().size(), writes.size() * 512);
    for (std::size_t k = 0; k < writes.size(); ++k) {
        SCOPED_TRACE(testing::Message() << "block " << k);
        const std::uint32_t offset = writes[k].offset;
        // The offset goes low byte first, so 0x200001 is sent as 01 00 20 00. The value sits in
        // the same place as in write_cart_byte's blocks, with a zero high byte.
        const Bytes params = {static_cast<std::uint8_t>(offset),
                              static_cast<std::uint8_t>(offset >> 8),
                              static_cast<std::uint8_t>(offset >> 16),
                              static_cast<std::uint8_t>(offset >> 24),
                              0x01,
                              0x00,
                              writes[k].value,
                              0x00};
        const Bytes block(command_file().begin() + k * 512, command_file().begin() + (k + 1) * 512);
        EXPECT_EQ(block, expected_block(0x0613, params));
    }
}

TEST_F(CommandBlocksTest, WriteCartBytesOfNothingSendsNothing) {
    const CartByteWrite one{0x200001, 1};
    EXPECT_EQ(write_cart_bytes(&one, 0), 0);
    // A null list is refused even when the count claims an entry.
    EXPECT_EQ(write_cart_bytes(nullptr, 1), 0);
    EXPECT_TRUE(fake.writes.empty());
}

TEST_F(CommandBlocksTest, SimpleCommandBlocks) {
    struct Case {
        const char* name;
        std::function<int()> send;
        std::uint16_t code;
        Bytes params;
    };
    // The two commands without an argument must leave bytes 3 to 509 zero; the third sends its
    // argument low byte first.
    const std::vector<Case> cases = {
        {"fff0", [] { return send_cmd_fff0(); }, 0xFFF0, {}},
        {"e0f0", [] { return send_cmd_e0f0(0x11223344); }, 0xE0F0, {0x44, 0x33, 0x22, 0x11}},
        {"0af0", [] { return send_cmd_0af0(); }, 0x0AF0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.send(), 512);
        EXPECT_EQ(command_file(), expected_block(c.code, c.params));
    }
}

TEST_F(CommandBlocksTest, BootFlagsChooseTheArgument) {
    const Bytes zeros = {0, 0, 0, 0};
    const Bytes boot = {'B', 'O', 'O', 'T'};
    // Bit 0 and bit 7 together choose one of four arguments. 0x7E sets neither and gives zeros,
    // 0xFE sets only bit 7 and gives all FF, while 0x181 and -1 set both and give the letters.
    const std::vector<std::pair<std::int32_t, Bytes>> cases = {
        {0x00, zeros},
        {0x01, {0x00, 0x01, 0x00, 0x00}},
        {0x80, {0xFF, 0xFF, 0xFF, 0xFF}},
        {0x81, boot},
        // Only bits 0 and 7 count.
        {0x100, zeros},
        {0x7E, zeros},
        {0xFE, {0xFF, 0xFF, 0xFF, 0xFF}},
        {0x181, boot},
        {-1, boot},
    };
    for (const auto& [flags, argument] : cases) {
        SCOPED_TRACE(testing::Message() << "flags 0x" << std::hex << flags);
        EXPECT_EQ(boot_cmd_07f0(flags), 512);
        EXPECT_EQ(command_file(), expected_block(0x07F0, argument));
    }
}

TEST_F(CommandBlocksTest, WriteDataSplitsIntoBlocksOf256) {
    struct Case {
        std::uint32_t count;
        std::vector<std::uint32_t> per_block;  // data bytes of each block
    };
    // The counts sit on and around the block limit: 256 must not add an empty second block, and
    // 257 must put its last byte in a block of its own.
    const std::vector<Case> cases = {
        {300, {256, 44}}, {512, {256, 256}}, {1, {1}}, {256, {256}}, {257, {256, 1}},
    };
    const std::uint32_t address = 0x00012300;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.count << " bytes");
        Bytes data(c.count);
        for (std::size_t i = 0; i < data.size(); ++i) {
            data[i] = static_cast<std::uint8_t>(i * 7 + 1);  // never zero, so gaps show
        }
        fake.writes.clear();
        const int expected_size = static_cast<int>(c.per_block.size() * 512);
        EXPECT_EQ(write_data_e4f0(address, data.data(), c.count), expected_size);
        ASSERT_EQ(fake.writes.size(), 1u) << "all blocks go out in one write";
        EXPECT_EQ(fake.writes[0].length, static_cast<std::uint32_t>(expected_size));
        ASSERT_EQ(command_file().size(), static_cast<std::size_t>(expected_size));

        std::uint32_t first = 0;
        for (std::size_t k = 0; k < c.per_block.size(); ++k) {
            SCOPED_TRACE(testing::Message() << "block " << k);
            const std::uint32_t n = c.per_block[k];
            // Each block carries its own target address, moved on by the data already sent. For
            // 300 bytes the second block is addressed to 0x00012400 and holds 44.
            const std::uint32_t block_address = address + first;
            // Address, count and three zero bytes take up bytes 3 to 11, so the data begins at
            // byte 12. A full block's count of 256 is stored as 00 01.
            Bytes params = {static_cast<std::uint8_t>(block_address),
                            static_cast<std::uint8_t>(block_address >> 8),
                            static_cast<std::uint8_t>(block_address >> 16),
                            static_cast<std::uint8_t>(block_address >> 24),
                            static_cast<std::uint8_t>(n),
                            static_cast<std::uint8_t>(n >> 8),
                            0,
                            0,
                            0};
            params.insert(params.end(), data.begin() + first, data.begin() + first + n);
            const Bytes block(command_file().begin() + k * 512,
                              command_file().begin() + (k + 1) * 512);
            EXPECT_EQ(block, expected_block(0xE4F0, params));
            first += n;
        }
        EXPECT_EQ(first, c.count);
    }
}

TEST_F(CommandBlocksTest, WriteDataOfNothingTruncatesTheCommandFile) {
    // Starting from a file with old content shows that the call empties it, and does not merely
    // leave it absent.
    fake.files[kCommandPath] = Bytes(512, 0x5A);
    EXPECT_EQ(write_data_e4f0(0x100, nullptr, 0), 0);
    EXPECT_EQ(fake.files.count(kCommandPath), 1u);
    EXPECT_TRUE(command_file().empty());
}

TEST_F(CommandBlocksTest, SendBlocksFinishesEachBlockOnItsOwn) {
    // Byte 0 of both blocks stays zero, so the lead bytes checked below can only have come from
    // send_blocks.
    Bytes message(1024, 0);
    for (std::size_t i = 1; i < 510; ++i) {
        message[i] = static_cast<std::uint8_t>(i);
        message[512 + i] = static_cast<std::uint8_t>(255 - i);
    }
    message[510] = message[511] = message[1022] = message[1023] = 0xEE;  // stale CRCs
    // Copied before sending, while its lead byte and CRC are still unfinished. Sent alone it must
    // end up equal to the second half of the pair, which shows that no CRC state carries over from
    // one block to the next.
    Bytes second_alone(message.begin() + 512, message.end());

    EXPECT_EQ(send_blocks(message.data(), 1024), 1024);
    ASSERT_EQ(fake.writes.size(), 1u);
    EXPECT_EQ(command_file(), message) << "the buffer is finished in place and written as is";
    for (std::size_t start : {0u, 512u}) {
        SCOPED_TRACE(testing::Message() << "block at " << start);
        EXPECT_EQ(message[start], 0x5A);
        const std::uint16_t crc = crc16_xmodem(message.data() + start, 510);
        EXPECT_EQ(message[start + 510], crc >> 8);
        EXPECT_EQ(message[start + 511], crc & 0xFF);
    }
    EXPECT_EQ(send_blocks(second_alone.data(), 512), 512);
    EXPECT_EQ(Bytes(message.begin() + 512, message.end()), second_alone);
}

TEST_F(CommandBlocksTest, SendBlocksRefusesATornBlock) {
    // 700 bytes are one whole block and 188 more. The whole message is refused before the command
    // file is even opened, so the first block does not go out either.
    Bytes message(700, 0);
    EXPECT_EQ(send_blocks(message.data(), 700), 0);
    EXPECT_TRUE(fake.opened.empty());
}

TEST_F(CommandBlocksTest, FailedSendsReturnZero) {
    fake.fail_creates = true;
    EXPECT_EQ(write_cart_byte(0xFFFF, 0), 0);
    fake.fail_creates = false;
    // Now the file can be created but not filled, which is why it exists at the end although each
    // send returned 0.
    fake.fail_writes = true;
    EXPECT_EQ(write_cart_byte(0xFFFF, 0), 0);
    EXPECT_EQ(send_cmd_fff0(), 0);
    EXPECT_EQ(fake.files.count(kCommandPath), 1u) << "a created command file stays";
}

TEST_F(CommandBlocksTest, QueryE2f0ReadsTheReplyWord) {
    // The reply is a 16-bit word, low byte first, read from the start of the file; the third byte
    // must not affect it.
    fake.files[kStatusPath] = {0x34, 0x12, 0x99};
    EXPECT_EQ(query_cmd_e2f0(0xA1B2C3D4), 0x1234);
    EXPECT_EQ(command_file(), expected_block(0xE2F0, {0xD4, 0xC3, 0xB2, 0xA1}));
    ASSERT_EQ(fake.reads.size(), 1u);
    EXPECT_EQ(fake.reads[0].path, kStatusPath);
    EXPECT_EQ(fake.reads[0].position, 0u);
}

TEST_F(CommandBlocksTest, QueryE2f0ReadsBackEvenAfterAFailedSend) {
    fake.files[kStatusPath] = {0xCD, 0xAB};
    // The send fails, yet the status file is still read and its word returned. query_cmd_04f0
    // differs: it stops after a failed send.
    fake.fail_creates = true;
    EXPECT_EQ(query_cmd_e2f0(1), 0xABCD);
    EXPECT_EQ(fake.reads.size(), 1u);
}

TEST_F(CommandBlocksTest, QueryE2f0WithoutAReplyIsZero) {
    EXPECT_EQ(query_cmd_e2f0(1), 0);
    EXPECT_EQ(fake.files.count(kCommandPath), 1u) << "the command was still sent";
}

TEST_F(CommandBlocksTest, Query04f0FillsTheBuffer) {
    // The file holds more than was asked for; only the four requested bytes are taken. The result
    // is 1 for success, not a byte count.
    fake.files[kStatusPath] = {1, 2, 3, 4, 5, 6};
    Bytes reply(4, 0);
    EXPECT_EQ(query_cmd_04f0(reply.data(), 4), 1);
    EXPECT_THAT(reply, ElementsAre(1, 2, 3, 4));
    EXPECT_EQ(command_file(), expected_block(0x04F0, {}));
}

TEST_F(CommandBlocksTest, Query04f0DoesNotReadAfterAFailedSend) {
    fake.files[kStatusPath] = {1, 2, 3, 4};
    Bytes reply(4, 0);
    // The first round fails at creating the command file, the second creates it and fails at the
    // write. Neither may go on to read or touch the caller's buffer.
    for (bool fail_creates : {true, false}) {
        fake.fail_creates = fail_creates;
        fake.fail_writes = !fail_creates;
        EXPECT_EQ(query_cmd_04f0(reply.data(), 4), 0);
    }
    EXPECT_TRUE(fake.reads.empty());
    EXPECT_THAT(reply, ElementsAre(0, 0, 0, 0));
}

TEST_F(CommandBlocksTest, Query04f0FailsWhenTheReplyCannotBeRead) {
    Bytes reply(4, 0);
    EXPECT_EQ(query_cmd_04f0(reply.data(), 4), 0);  // no status file
    fake.files[kStatusPath] = {1, 2, 3, 4};
    // The status file now exists, so this failure comes from the read itself and not from a
    // missing file.
    fake.fail_reads = true;
    EXPECT_EQ(query_cmd_04f0(reply.data(), 4), 0);
}

}  // namespace
}  // namespace kestrel
