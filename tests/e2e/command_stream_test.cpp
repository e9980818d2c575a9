// How kestrel-sim turns the bytes written to "CMD.CMD" into commands: whole blocks are
// carried out as soon as they are complete, however the kernel splits a write, and each
// command carried out is logged.

#include "sim/command_stream.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <numeric>
#include <string>
#include <vector>

#include "tests/sim/sim_fixtures.h"

namespace kestrel::sim {
namespace {

using testing::command_block;

// Three commands of one 512-byte block each, 1536 bytes in all. The tests cut this message at
// different places.
const std::vector<SimCommand> kMessage = {
    {0x0613, 0x0001fffe, 0x0003},
    {0x0613, 0x0001fffa, 0x0000},
    {0xE2F0, 0x00001234, 0x0000},
};

std::vector<std::uint8_t> message_bytes() {
    std::vector<std::uint8_t> bytes;
    for (const SimCommand& c : kMessage) {
        std::vector<std::uint8_t> block = command_block(c.code, c.address, c.value);
        bytes.insert(bytes.end(), block.begin(), block.end());
    }
    return bytes;
}

// Returns the whole log so far. Reading up to the end of the file leaves the position there, so
// later log lines follow the old ones, and C allows a switch from reading to writing at that
// point.
std::string file_text(std::FILE* file) {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    char buffer[256];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        text.append(buffer, got);
    }
    return text;
}

class CommandStreamTest : public ::testing::Test {
  protected:
    CommandStreamTest() : log_file_(std::tmpfile()), log_(log_file_) {}
    ~CommandStreamTest() override { std::fclose(log_file_); }

    SimDumper dumper_{Console::SMS, std::vector<std::uint8_t>(256 * 1024, 0), "T", {}};
    // Declared before log_, because members are initialised in this order and log_ is built from
    // the file.
    std::FILE* log_file_;
    CommandLog log_;
};

TEST_F(CommandStreamTest, BlocksSurviveAnySplitOfTheWrite) {
    // The pieces of each split add up to 1536. With {511, 2, 1023} the totals are 511, 513 and
    // 1536 bytes, so 0, 1 and then 3 commands must have been carried out.
    const std::vector<std::vector<std::size_t>> splits = {
        {1536},
        {512, 512, 512},
        {1, 1535},
        {700, 836},
        {511, 2, 1023},
        {1535, 1},
        std::vector<std::size_t>(16, 96),
    };
    for (const auto& pieces : splits) {
        ASSERT_EQ(std::accumulate(pieces.begin(), pieces.end(), std::size_t{0}), 1536u);
        // A new dumper for each split, since its list of commands would otherwise still hold those
        // of the split before.
        SimDumper dumper(Console::SMS, std::vector<std::uint8_t>(256 * 1024, 0), "T", {});
        CommandLog no_log(nullptr);
        CommandStream stream(dumper, no_log);
        std::vector<std::uint8_t> bytes = message_bytes();
        std::size_t at = 0;
        for (std::size_t piece : pieces) {
            EXPECT_TRUE(stream.write(bytes.data() + at, piece));
            at += piece;
            // Every block the bytes so far complete has been carried out already.
            EXPECT_EQ(dumper.commands().size(), at / 512);
        }
        EXPECT_TRUE(stream.close());
        EXPECT_EQ(dumper.commands(), kMessage) << "split into " << pieces.size() << " pieces";
        EXPECT_EQ(dumper.bad_blocks(), 0u);
    }
}

TEST_F(CommandStreamTest, EachCommandIsLoggedOnceAsItIsCarriedOut) {
    std::vector<std::uint8_t> bytes = message_bytes();
    CommandStream first(dumper_, log_);
    first.write(bytes.data(), 1024);
    // Checked before close, which shows that a command is logged during the write that completes
    // its block.
    EXPECT_EQ(file_text(log_file_), "0613 0001fffe 0003\n0613 0001fffa 0000\n");
    first.close();

    // A second stream on the same dumper and log adds to the log and does not start it again.
    CommandStream second(dumper_, log_);
    second.write(bytes.data() + 1024, 512);
    second.close();
    EXPECT_EQ(file_text(log_file_), "0613 0001fffe 0003\n0613 0001fffa 0000\ne2f0 00001234 0000\n");
}

TEST_F(CommandStreamTest, ATornBlockAtCloseIsIgnoredAsBad) {
    std::vector<std::uint8_t> bytes = message_bytes();
    CommandStream stream(dumper_, log_);
    // 800 bytes are one whole block and 288 bytes of the next. The first command is carried out,
    // and the rest counts as one bad block at close.
    stream.write(bytes.data(), 800);
    stream.close();
    EXPECT_EQ(dumper_.commands(), std::vector<SimCommand>(kMessage.begin(), kMessage.begin() + 1));
    EXPECT_EQ(dumper_.bad_blocks(), 1u);
    EXPECT_EQ(file_text(log_file_), "0613 0001fffe 0003\n");
}

TEST_F(CommandStreamTest, RefusedCommandsFailTheWrite) {
    SimFaults faults;
    faults.fail_commands = true;
    dumper_.set_faults(faults);
    std::vector<std::uint8_t> bytes = message_bytes();
    CommandStream stream(dumper_, log_);
    // Exactly one block, so the command is tried within this write and its refusal shows in the
    // return value.
    EXPECT_FALSE(stream.write(bytes.data(), 512));
    // A refused command is neither recorded nor logged, so both lists hold only what was carried
    // out.
    EXPECT_TRUE(dumper_.commands().empty());
    EXPECT_EQ(file_text(log_file_), "");
}

}  // namespace
}  // namespace kestrel::sim
