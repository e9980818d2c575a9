// The demo cartridges: headers in the consoles' own format that hold together, no maker's
// name beyond the format's own "SEGA", and bytes that tell the banks apart so that a paging
// fault cannot go unseen.

#include "sim/demo_cartridge.h"

#include <gtest/gtest.h>

#include "cartridge/md_checksum.h"
#include "cartridge/md_header.h"
#include "cartridge/sms_checksum.h"
#include "cartridge/sms_header.h"

#include <algorithm>
#include <set>
#include <string>

namespace kestrel::sim {
namespace {

// The range must lie inside the image: nothing here checks it, and iterators past the end are
// undefined behaviour.
std::string text_at(const std::vector<std::uint8_t>& rom, std::size_t at, std::size_t length) {
    return std::string(rom.begin() + at, rom.begin() + at + length);
}

// Reads four bytes, most significant first, so 00 00 02 00 gives 0x200. The first byte is widened
// before its shift because, as a plain int, a value of 0x80 or more would be moved into the sign
// bit.
std::uint32_t be32(const std::vector<std::uint8_t>& rom, std::size_t at) {
    return std::uint32_t{rom[at]} << 24 | rom[at + 1] << 16 | rom[at + 2] << 8 | rom[at + 3];
}

// Where `text` occurs in the image.
std::vector<std::size_t> occurrences(const std::vector<std::uint8_t>& rom,
                                     const std::string& text) {
    std::vector<std::size_t> found;
    // Each search starts one byte after the last hit, so overlapping matches are listed too.
    for (auto at = rom.begin();
         (at = std::search(at, rom.end(), text.begin(), text.end())) != rom.end(); ++at) {
        found.push_back(static_cast<std::size_t>(at - rom.begin()));
    }
    return found;
}

// The 16 KiB banks of an image, as sets of distinct contents.
std::size_t distinct_banks(const std::vector<std::uint8_t>& rom) {
    // Equal banks collapse into one entry, so the count reaches the number of banks only when no
    // two are alike.
    std::set<std::vector<std::uint8_t>> banks;
    for (std::size_t at = 0; at < rom.size(); at += 0x4000) {
        // A last bank shorter than 16 KiB is taken as it is: 0x6000 bytes give one bank of 0x4000
        // and one of 0x2000.
        banks.emplace(rom.begin() + at, rom.begin() + std::min(rom.size(), at + 0x4000));
    }
    return banks.size();
}

TEST(DemoCartridgeTest, MdHeaderHoldsTogether) {
    for (std::size_t size : {std::size_t{0x400}, std::size_t{128 * 1024}, std::size_t{5 << 20}}) {
        SCOPED_TRACE(size);
        std::vector<std::uint8_t> rom = make_demo_cartridge(Console::MD, size);
        // A wrong size ends the test here, because the reads below rely on the image reaching past
        // the header.
        ASSERT_EQ(rom.size(), size);
        EXPECT_EQ(text_at(rom, 0x100, 16), "SEGA MEGA DRIVE ");
        // The 68000 loads its first program counter from address 4; 0x200 is the first byte after
        // the header.
        EXPECT_EQ(be32(rom, 0x004), 0x200u);
        const auto header = parse_md_header(rom.data(), rom.size());
        ASSERT_TRUE(header);
        EXPECT_EQ(header->copyright, "(C)KSTL 2024.JAN");
        EXPECT_EQ(header->domestic_title, "KESTREL DEMO CARTRIDGE");
        EXPECT_EQ(header->overseas_title, "KESTREL DEMO CARTRIDGE");
        EXPECT_EQ(header->serial, "GM 00000000-00");
        EXPECT_EQ(header->rom_start, 0u);
        EXPECT_EQ(header->rom_size, size);
        EXPECT_FALSE(header->save_memory);
        EXPECT_EQ(header->region_text, "JUE");
        EXPECT_EQ(check_md_checksum(rom.data(), rom.size(), *header), ChecksumCheck::Matches);
        // A second hit would mean that the name had slipped into another header field or into the
        // bank contents.
        EXPECT_EQ(occurrences(rom, "SEGA"), std::vector<std::size_t>{0x100});
    }
}

// Above 32 KiB the size code names less than the image, as on cartridges whose header
// understates their ROM, and the checksum covers that code's ranges.
TEST(DemoCartridgeTest, SmsHeaderSitsAtTheEndOfTheChecksummedRange) {
    // An image of 0x6000 bytes ends before 0x7FF0, so its header is expected at 0x3FF0; from
    // 0x8000 up, the place stays 0x7FF0 however large the image is.
    struct Case {
        std::size_t size;
        std::size_t header;
        std::uint8_t size_code;
    } cases[] = {{0x2000, 0x1FF0, 0xA}, {0x6000, 0x3FF0, 0xB},  {0x8000, 0x7FF0, 0xC},
                 {0xC000, 0x7FF0, 0xC}, {0x10000, 0x7FF0, 0xC}, {256 * 1024, 0x7FF0, 0xF},
                 {4 << 20, 0x7FF0, 0x2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        std::vector<std::uint8_t> rom = make_demo_cartridge(Console::SMS, c.size);
        ASSERT_EQ(rom.size(), c.size);
        const auto header = parse_sms_header(rom.data(), rom.size());
        ASSERT_TRUE(header);
        EXPECT_EQ(header->offset, c.header);
        EXPECT_EQ(header->size_code, c.size_code);
        EXPECT_EQ(header->region, SmsRegion::SmsExport);
        EXPECT_EQ(check_sms_checksum(rom.data(), rom.size(), *header), ChecksumCheck::Matches);
        // The name starts four bytes into the header, at 0x7FF4 for the larger images, and must
        // occur nowhere else.
        EXPECT_EQ(occurrences(rom, "SEGA"), std::vector<std::size_t>{c.header + 4});
    }
}

TEST(DemoCartridgeTest, EveryBankDiffersAndIsMarked) {
    std::vector<std::uint8_t> sms = make_demo_cartridge(Console::SMS, 256 * 1024);
    // 256 KiB is 16 banks of 16 KiB, so 16 distinct ones means that none repeats.
    EXPECT_EQ(distinct_banks(sms), 16u);
    // Bank 5 starts at 0x14000 and carries its mark 0x100 bytes in, at 0x14100.
    EXPECT_EQ(text_at(sms, 5 * 0x4000 + 0x100, 21), "KESTREL DEMO BANK 005");
    std::vector<std::uint8_t> md = make_demo_cartridge(Console::MD, 1024 * 1024);
    EXPECT_EQ(distinct_banks(md), 64u);
    // A second build must give the same bytes, so the generator may not use anything that changes
    // between calls.
    EXPECT_EQ(make_demo_cartridge(Console::MD, 1024 * 1024), md);
}

TEST(DemoCartridgeTest, SizesItCanMake) {
    // The rows sit on both sides of each limit. The sizes just over a maximum are still whole
    // steps, 2 bytes for MD and 0x2000 for SMS, so that only the maximum can refuse them and not
    // the rule about multiples.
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
