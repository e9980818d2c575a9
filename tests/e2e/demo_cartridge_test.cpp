// The demo cartridges: headers that hold together, no maker's name, and bytes that tell
// the banks apart so that a paging fault cannot go unseen.

#include "sim/demo_cartridge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

namespace kestrel::sim {
namespace {

std::string text_at(const std::vector<std::uint8_t>& rom, std::size_t at, std::size_t length) {
    return std::string(rom.begin() + at, rom.begin() + at + length);
}

std::uint32_t be32(const std::vector<std::uint8_t>& rom, std::size_t at) {
    return std::uint32_t{rom[at]} << 24 | rom[at + 1] << 16 | rom[at + 2] << 8 | rom[at + 3];
}

bool contains(const std::vector<std::uint8_t>& rom, const std::string& text) {
    return std::search(rom.begin(), rom.end(), text.begin(), text.end()) != rom.end();
}

// The 16 KiB banks of an image, as sets of distinct contents.
std::size_t distinct_banks(const std::vector<std::uint8_t>& rom) {
    std::set<std::vector<std::uint8_t>> banks;
    for (std::size_t at = 0; at < rom.size(); at += 0x4000) {
        banks.emplace(rom.begin() + at, rom.begin() + std::min(rom.size(), at + 0x4000));
    }
    return banks.size();
}

TEST(DemoCartridgeTest, MdHeaderHoldsTogether) {
    for (std::size_t size : {std::size_t{0x400}, std::size_t{128 * 1024}, std::size_t{5 << 20}}) {
        SCOPED_TRACE(size);
        std::vector<std::uint8_t> rom = make_demo_cartridge(Console::MD, size);
        ASSERT_EQ(rom.size(), size);
        EXPECT_EQ(text_at(rom, 0x100, 16), "KESTREL DEMO    ");
        EXPECT_EQ(be32(rom, 0x004), 0x200u);
        EXPECT_EQ(be32(rom, 0x1A4), size - 1);
        std::uint16_t sum = 0;
        for (std::size_t i = 0x200; i < size; i += 2) {
            sum = static_cast<std::uint16_t>(sum + (rom[i] << 8 | rom[i + 1]));
        }
        EXPECT_EQ(sum, rom[0x18E] << 8 | rom[0x18F]);
        EXPECT_FALSE(contains(rom, "SEGA"));
    }
}

TEST(DemoCartridgeTest, SmsHeaderSitsAtTheEndOfTheChecksummedRange) {
    struct Case {
        std::size_t size;
        std::size_t header;
        std::uint8_t size_code;
    } cases[] = {{0x2000, 0x1FF0, 0x4A},
                 {0x4000, 0x3FF0, 0x4B},
                 {0xC000, 0x7FF0, 0x4C},
                 {256 * 1024, 0x7FF0, 0x4C}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<std::uint8_t> rom = make_demo_cartridge(Console::SMS, c.size);
        ASSERT_EQ(rom.size(), c.size);
        EXPECT_EQ(text_at(rom, c.header, 8), "KESTREL ");
        std::uint16_t sum = 0;
        for (std::size_t i = 0; i < c.header; ++i) {
            sum = static_cast<std::uint16_t>(sum + rom[i]);
        }
        EXPECT_EQ(sum, rom[c.header + 10] | rom[c.header + 11] << 8);
        EXPECT_EQ(rom[c.header + 15], c.size_code);
        EXPECT_FALSE(contains(rom, "SEGA"));
    }
}

TEST(DemoCartridgeTest, EveryBankDiffersAndIsMarked) {
    std::vector<std::uint8_t> sms = make_demo_cartridge(Console::SMS, 256 * 1024);
    EXPECT_EQ(distinct_banks(sms), 16u);
    EXPECT_EQ(text_at(sms, 5 * 0x4000 + 0x100, 21), "KESTREL DEMO BANK 005");
    std::vector<std::uint8_t> md = make_demo_cartridge(Console::MD, 1024 * 1024);
    EXPECT_EQ(distinct_banks(md), 64u);
    EXPECT_EQ(make_demo_cartridge(Console::MD, 1024 * 1024), md);
}

TEST(DemoCartridgeTest, SizesItCanMake) {
    struct Case {
        Console console;
        std::size_t size;
        bool ok;
    } cases[] = {
        {Console::MD, 0x400, true},
        {Console::MD, 0x3FE, false},
        {Console::MD, 0x401, false},
        {Console::MD, SimDumper::max_rom_size(Console::MD), true},
        {Console::MD, SimDumper::max_rom_size(Console::MD) + 2, false},
        {Console::SMS, 0x2000, true},
        {Console::SMS, 0x3000, false},
        {Console::SMS, SimDumper::max_rom_size(Console::SMS), true},
        {Console::SMS, SimDumper::max_rom_size(Console::SMS) + 0x2000, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(demo_cartridge_size_ok(c.console, c.size), c.ok)
            << (c.console == Console::MD ? "md " : "sms ") << c.size;
    }
}

}  // namespace
}  // namespace kestrel::sim
