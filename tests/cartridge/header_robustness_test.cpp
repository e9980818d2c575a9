// The header parsers and checksums on random and cut-short buffers: no crash, and no size
// beyond what the consoles can address, whatever the bytes.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "cartridge/md_checksum.h"
#include "cartridge/md_header.h"
#include "cartridge/md_size_fixes.h"
#include "cartridge/sms_checksum.h"
#include "cartridge/sms_header.h"
#include "tests/cartridge/header_fixtures.h"

namespace kestrel {
namespace {

constexpr std::uint32_t kLargestSmsSize = 1u << 20;

void expect_sane(const std::uint8_t* bytes, std::size_t size) {
    if (const auto md = parse_md_header(bytes, size)) {
        if (md->rom_size) {
            EXPECT_GE(*md->rom_size, 1u);
            EXPECT_LE(*md->rom_size, kMdAddressSpace);
        }
        if (md->save_memory) {
            EXPECT_LE(md->save_memory->start, md->save_memory->end);
            EXPECT_LE(md->save_memory->bytes(), kMdAddressSpace);
        }
        const auto fixed = md_header_rom_size(*md);
        EXPECT_LE(fixed.value_or(0), kMdAddressSpace);
        check_md_checksum(bytes, size, *md);
    }
    if (const auto sms = parse_sms_header(bytes, size)) {
        EXPECT_LE(sms->offset + 16, size);
        EXPECT_LE(sms->rom_size.value_or(0), kLargestSmsSize);
        EXPECT_LE(sms->size_code, 0xF);
        EXPECT_LE(sms->region_code, 0xF);
        check_sms_checksum(bytes, size, *sms);
    }
}

// Random bytes, half of them with the signatures planted so that the fields behind them
// are parsed too.
TEST(HeaderRobustnessTest, RandomBuffers) {
    std::mt19937 random(20240601);
    std::size_t md_headers = 0;
    std::size_t sms_headers = 0;
    for (int round = 0; round < 3000; ++round) {
        const std::size_t size = random() % 0x8400;
        std::vector<std::uint8_t> bytes(size);
        for (std::uint8_t& byte : bytes) {
            byte = static_cast<std::uint8_t>(random());
        }
        if (round % 2 == 0 && size >= 0x110) {
            test::put_text(bytes, 0x100, "SEGA", 4);
        }
        for (std::size_t offset : kSmsHeaderOffsets) {
            if (round % 2 == 0 && offset + 16 <= size) {
                test::put_text(bytes, offset, "TMR SEGA", 8);
            }
        }
        md_headers += parse_md_header(bytes.data(), bytes.size()).has_value();
        sms_headers += parse_sms_header(bytes.data(), bytes.size()).has_value();
        expect_sane(bytes.data(), bytes.size());
    }
    // The planted signatures were found, so the checks above looked at parsed fields.
    EXPECT_GT(md_headers, 1000u);
    EXPECT_GT(sms_headers, 1000u);
}

// Every length of a valid image up to past its headers: a header is found exactly when the
// buffer holds it whole.
TEST(HeaderRobustnessTest, CutShortImages) {
    std::vector<std::uint8_t> md = test::md_image(0x400);
    test::put_be32(md, 0x1A4, 0xFFFFFFFF);
    for (std::size_t size = 0; size <= md.size(); ++size) {
        // Copied so that a read past `size` is a read past the buffer, which sanitizers see.
        const std::vector<std::uint8_t> cut(md.begin(), md.begin() + size);
        EXPECT_EQ(parse_md_header(cut.data(), cut.size()).has_value(), size >= 0x200) << size;
        expect_sane(cut.data(), cut.size());
    }
    const std::vector<std::uint8_t> sms = test::sms_image(0x8000, 0x7FF0, 0x2);
    for (std::size_t size = 0x7FE0; size <= sms.size(); ++size) {
        const std::vector<std::uint8_t> cut(sms.begin(), sms.begin() + size);
        EXPECT_EQ(parse_sms_header(cut.data(), cut.size()).has_value(), size == 0x8000) << size;
        expect_sane(cut.data(), cut.size());
    }
}

}  // namespace
}  // namespace kestrel
