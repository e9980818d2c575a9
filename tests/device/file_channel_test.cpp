/*
 * Checks what a request for device file bytes turns into: the position and length of the
 * platform's read call, the buffer it uses, the bytes delivered and the value returned. The
 * fixture selects drive E and puts a patterned 64 KiB image there, keeping its own copy as the
 * expected content. Requests under 1024 bytes pass through an aligned bounce buffer, longer ones
 * go directly into the caller's memory, and read_rom8 builds on a read twice as wide. The last
 * tests cover writing whole files.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "device/device_link.h"
#include "tests/device/fake_platform.h"

namespace kestrel {
namespace {

using test::FakePlatformTest;
using ::testing::Each;
using ::testing::ElementsAre;
using Bytes = std::vector<std::uint8_t>;

const char* const kRomPath = "E:\\DUMP.ROM";

// A file whose bytes differ from their neighbours and from the bytes 256 and 1024 away.
Bytes patterned(std::size_t size) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) {
        // The first term moves by 31 per byte but repeats every 256, so the shifted terms tell
        // blocks apart: offsets 0, 256 and 1024 hold 0, 7 and 28 + 1 = 29. Data taken from a wrong
        // offset of that kind therefore fails the comparison.
        bytes[i] = static_cast<std::uint8_t>(i * 31 + (i >> 8) * 7 + (i >> 10));
    }
    return bytes;
}

bool aligned_4096(const void* p) {
    return reinterpret_cast<std::uintptr_t>(p) % 4096 == 0;
}

class FileChannelTest : public FakePlatformTest {
  protected:
    // The base must run first, because it zeroes device_link and would wipe the letter. No drive
    // entry is needed, as the fake opens files by path alone.
    void SetUp() override {
        FakePlatformTest::SetUp();
        device_link.drive_letter = 'E';
        fake.files[kRomPath] = rom;
    }

    // The untouched copy: tests that change fake.files still compare with it or restore from it.
    Bytes rom = patterned(64 * 1024);
};

TEST_F(FileChannelTest, DeviceFilePaths) {
    for (const char* name : {"CMD.CMD", "K-DRIVER.DMP", "DUMP.ROM"}) {
        char path[256];
        // A nonzero fill, so the zeros found after the name can only come from the call.
        std::memset(path, 0x7F, sizeof path);
        device_file_path(name, path);
        const std::string expected = std::string("E:\\") + name;
        EXPECT_EQ(std::string(path), expected);
        EXPECT_THAT(Bytes(path + expected.size(), path + sizeof path), Each(0))
            << "the rest of the buffer is zeroed";
    }
}

TEST_F(FileChannelTest, ReadsStartAtTheMultipleOf1024BelowTheOffset) {
    struct Case {
        std::uint32_t offset;
        std::uint32_t length;
        std::uint32_t position;  // where the read call starts
        std::uint32_t asked;     // length of the read call
        std::uint32_t first;     // file offset of the first byte delivered
    };
    // For 1023 bytes at 1025 the read starts at 1024 and the first byte is dropped. The most a
    // short request can need is 1023 skipped plus 1023 delivered, 2046 bytes, which fits the 2048
    // read.
    const std::vector<Case> cases = {
        {0x8000, 16, 0x8000, 2048, 0x8000},
        {1025, 1023, 1024, 2048, 1025},
        {1023, 1, 0, 2048, 1023},
        {0x8000 + 1000, 24, 0x8000, 2048, 0x8000 + 1000},
        {0x4000, 1024, 0x4000, 1024, 0x4000},
        {0x8000, 8192, 0x8000, 8192, 0x8000},
        // A long read from an unaligned offset delivers from the lower multiple on.
        {1500, 2048, 1024, 2048, 1024},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.length << " bytes at " << c.offset);
        fake.reads.clear();
        // The 16 extra bytes are a guard area that shows any write beyond the requested length.
        Bytes buffer(c.length + 16, 0xCC);

        EXPECT_EQ(read_rom(c.offset, buffer.data(), c.length), static_cast<int>(c.length));
        ASSERT_EQ(fake.reads.size(), 1u) << "one read call per request";
        EXPECT_EQ(fake.reads[0].path, kRomPath);
        EXPECT_EQ(fake.reads[0].position, c.position);
        EXPECT_EQ(fake.reads[0].length, c.asked);
        if (c.length >= 1024) {
            EXPECT_EQ(fake.reads[0].buffer, buffer.data()) << "long reads go straight in";
        } else {
            EXPECT_TRUE(aligned_4096(fake.reads[0].buffer)) << "the bounce buffer is aligned";
        }
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + c.length),
                  Bytes(rom.begin() + c.first, rom.begin() + c.first + c.length));
        EXPECT_THAT(Bytes(buffer.begin() + c.length, buffer.end()), Each(0xCC))
            << "nothing is written past the length";
    }
}

// Zero counts as a short request, so the full bounce read still takes place. The 0 returned is the
// length asked for and here does not mean failure.
TEST_F(FileChannelTest, ZeroLengthReadsAndDeliversNothing) {
    std::uint8_t byte = 0xCC;
    EXPECT_EQ(read_rom(0x100, &byte, 0), 0);
    ASSERT_EQ(fake.reads.size(), 1u);
    EXPECT_EQ(fake.reads[0].length, 2048u);
    EXPECT_EQ(byte, 0xCC);
}

TEST_F(FileChannelTest, ShortReadPastTheEndStillReturnsTheLength) {
    // The bounce read starts at 1024 and gets 6 bytes. The request begins 4 bytes in, so 2 real
    // bytes remain and the other 8 arrive as zeros, yet 10 is returned. The pattern depends only
    // on the offset, so rom still holds the expected values.
    fake.files[kRomPath] = patterned(1030);
    Bytes buffer(10, 0xCC);
    EXPECT_EQ(read_rom(1028, buffer.data(), 10), 10);
    EXPECT_THAT(buffer, ElementsAre(rom[1028], rom[1029], 0, 0, 0, 0, 0, 0, 0, 0));

    std::fill(buffer.begin(), buffer.end(), 0xCC);
    EXPECT_EQ(read_rom(4096, buffer.data(), 10), 10);
    EXPECT_THAT(buffer, Each(0));
}

// Unlike a short request, a direct read reports what it got: from 63 KiB to the end of the 64 KiB
// file there are 1024 bytes.
TEST_F(FileChannelTest, LongReadPastTheEndReturnsTheCountRead) {
    Bytes buffer(4096);
    EXPECT_EQ(read_rom(63 * 1024, buffer.data(), 4096), 1024);
}

TEST_F(FileChannelTest, FailedReadsReturnZeroAndLeaveTheBufferAlone) {
    struct Case {
        const char* name;
        std::function<void(test::FakePlatform&)> arrange;
        std::uint32_t length;
    };
    const std::vector<Case> cases = {
        {"missing file, short", [](auto& f) { f.files.clear(); }, 16},
        {"missing file, long", [](auto& f) { f.files.clear(); }, 2048},
        {"read fails, short", [](auto& f) { f.fail_reads = true; }, 16},
        {"read fails, long", [](auto& f) { f.fail_reads = true; }, 2048},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes the previous case, which may have removed the file or switched reads to failing.
        fake.files[kRomPath] = rom;
        fake.fail_reads = false;
        c.arrange(fake);
        Bytes buffer(c.length, 0xCC);
        EXPECT_EQ(read_rom(0x400, buffer.data(), c.length), 0);
        EXPECT_THAT(buffer, Each(0xCC));
    }
}

// One length for the bounce path and one for the direct path: both refuse a null buffer before a
// file is opened.
TEST_F(FileChannelTest, NullBufferOpensNothing) {
    EXPECT_EQ(read_device_file(kRomPath, nullptr, 16, 0), 0);
    EXPECT_EQ(read_device_file(kRomPath, nullptr, 4096, 0), 0);
    EXPECT_TRUE(fake.opened.empty());
}

TEST_F(FileChannelTest, StatusComesFromTheStatusFile) {
    fake.files["E:\\K-DRIVER.DMP"] = test::status_file_with_id("FIRMWARE");
    char id[16] = {};
    EXPECT_EQ(read_status(0x8000, id, 16), 16);
    EXPECT_STREQ(id, "FIRMWARE");
    EXPECT_EQ(fake.reads[0].path, "E:\\K-DRIVER.DMP");
}

TEST_F(FileChannelTest, ReadRom8KeepsTheOddBytesOfOneWideRead) {
    Bytes buffer(8192, 0xCC);
    // Offset and length are doubled, to 0x8000 and 16384, and output byte i comes from 0x8000 + 2
    // * i + 1. The result is 1 for success, not a byte count.
    EXPECT_EQ(read_rom8(0x4000, buffer.data(), 8192), 1);
    ASSERT_EQ(fake.reads.size(), 1u);
    EXPECT_EQ(fake.reads[0].position, 0x8000u);
    EXPECT_EQ(fake.reads[0].length, 16384u);
    EXPECT_TRUE(aligned_4096(fake.reads[0].buffer)) << "the scratch buffer suits direct reads";
    for (std::size_t i = 0; i < buffer.size(); ++i) {
        ASSERT_EQ(buffer[i], rom[0x8000 + 2 * i + 1]) << "byte " << i;
    }
}

TEST_F(FileChannelTest, ShortReadRom8GoesThroughTheBounceBuffer) {
    Bytes buffer(4, 0xCC);
    // Doubling gives 8 bytes at 0x602. The read starts at the multiple below, 0x400, and skips
    // 0x202 bytes; of the 8 bytes, those at 0x603, 0x605, 0x607 and 0x609 are kept.
    EXPECT_EQ(read_rom8(0x301, buffer.data(), 4), 1);
    ASSERT_EQ(fake.reads.size(), 1u);
    EXPECT_EQ(fake.reads[0].position, 0x400u);
    EXPECT_THAT(buffer, ElementsAre(rom[0x603], rom[0x605], rom[0x607], rom[0x609]));
}

TEST_F(FileChannelTest, ReadRom8ReportsAFailedRead) {
    struct Case {
        const char* name;
        std::function<void(test::FakePlatform&)> arrange;
    };
    // The shortened file holds only 8192 of the 16384 bytes wanted. A long read_rom would return
    // that count, whereas read_rom8 treats it as failure and delivers nothing.
    const std::vector<Case> cases = {
        {"missing file", [](auto& f) { f.files.clear(); }},
        {"read fails", [](auto& f) { f.fail_reads = true; }},
        {"read comes up short", [](auto& f) { f.files[kRomPath].resize(0x8000 + 8192); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake.files[kRomPath] = rom;
        fake.fail_reads = false;
        c.arrange(fake);
        Bytes buffer(8192, 0xCC);
        EXPECT_EQ(read_rom8(0x4000, buffer.data(), 8192), 0);
        EXPECT_THAT(buffer, Each(0xCC)) << "a failed read leaves the buffer as it was";
    }
}

TEST_F(FileChannelTest, WriteWholeFile) {
    const char* path = "E:\\OUT.MD";
    const Bytes data = patterned(3000);
    // Longer than the new data, so leftovers of the old content would show.
    fake.files[path] = Bytes(5000, 1);

    EXPECT_EQ(write_whole_file(path, data.data(), 3000), 3000);
    EXPECT_EQ(fake.files[path], data) << "an existing file is truncated";
    ASSERT_EQ(fake.writes.size(), 1u);
    EXPECT_EQ(fake.writes[0].length, 3000u);
}

TEST_F(FileChannelTest, WriteWholeFileOfNothingLeavesAnEmptyFile) {
    const char* path = "E:\\OUT.MD";
    fake.files[path] = Bytes(10, 1);
    // Null data is accepted with a length of 0. Since 0 is also what a failed write returns, the
    // emptied file is what proves that this one went through.
    EXPECT_EQ(write_whole_file(path, nullptr, 0), 0);
    ASSERT_EQ(fake.files.count(path), 1u);
    EXPECT_TRUE(fake.files[path].empty());
}

// A failed create leaves no entry behind, while a failed write comes after the file was created
// and does not remove it.
TEST_F(FileChannelTest, FailedWritesReturnZero) {
    const char* path = "E:\\OUT.MD";
    const Bytes data = patterned(100);
    fake.fail_creates = true;
    EXPECT_EQ(write_whole_file(path, data.data(), 100), 0);
    EXPECT_EQ(fake.files.count(path), 0u);

    fake.fail_creates = false;
    fake.fail_writes = true;
    EXPECT_EQ(write_whole_file(path, data.data(), 100), 0);
    EXPECT_EQ(fake.files.count(path), 1u) << "a created file stays";
}

}  // namespace
}  // namespace kestrel
