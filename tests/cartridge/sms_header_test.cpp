// The Master System header: where it may sit, each field, and images that hold none.

#include "cartridge/sms_header.h"

#include <gtest/gtest.h>

#include "tests/cartridge/header_fixtures.h"

namespace kestrel {
namespace {

using test::sms_image;

std::optional<SmsHeader> parse(const std::vector<std::uint8_t>& image) {
    return parse_sms_header(image.data(), image.size());
}

TEST(SmsHeaderTest, ReadsEveryField) {
    const auto header = parse(sms_image(0x40000, 0x7FF0, 0x0));
    ASSERT_TRUE(header);
    EXPECT_EQ(header->offset, 0x7FF0u);
    EXPECT_EQ(header->checksum, 0x1234);
    EXPECT_EQ(header->product_code, 27026u);
    EXPECT_EQ(header->version, 1);
    EXPECT_EQ(header->region_code, 4);
    EXPECT_EQ(header->region, SmsRegion::SmsExport);
    EXPECT_EQ(header->size_code, 0x0);
    EXPECT_EQ(header->rom_size, 0x40000u);
}

TEST(SmsHeaderTest, WhereTheHeaderSits) {
    struct Case {
        const char* what;
        std::size_t image_size;
        std::size_t header_at;
        std::optional<std::size_t> found_at;
    } cases[] = {
        {"0x7FF0", 0x8000, 0x7FF0, 0x7FF0},
        {"0x3FF0", 0x8000, 0x3FF0, 0x3FF0},
        {"0x1FF0", 0x2000, 0x1FF0, 0x1FF0},
        {"0x3FF0 of an image too short for 0x7FF0", 0x4000, 0x3FF0, 0x3FF0},
        {"cut inside the header", 0x7FFF, 0x7FF0, {}},
        {"not a place a header sits", 0x8000, 0x5FF0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto header = parse(sms_image(c.image_size, c.header_at, 0xC));
        ASSERT_EQ(header.has_value(), c.found_at.has_value());
        if (header) {
            EXPECT_EQ(header->offset, *c.found_at);
        }
    }
}

TEST(SmsHeaderTest, HeaderAt0x7FF0WinsOverLowerOnes) {
    std::vector<std::uint8_t> image = sms_image(0x8000, 0x1FF0, 0xA);
    test::put_text(image, 0x7FF0, "TMR SEGA", 8);
    image[0x7FFF] = 0x4C;
    EXPECT_EQ(parse(image)->offset, 0x7FF0u);
    EXPECT_EQ(parse(image)->size_code, 0xC);
}

TEST(SmsHeaderTest, NoHeader) {
    std::vector<std::uint8_t> blank(0x8000, 0xFF);
    EXPECT_FALSE(parse(blank));
    std::vector<std::uint8_t> near_miss = sms_image(0x8000, 0x7FF0, 0xC);
    near_miss[0x7FF7] = 'B';
    EXPECT_FALSE(parse(near_miss));
    EXPECT_FALSE(parse_sms_header(nullptr, 0x8000));
    EXPECT_FALSE(parse_sms_header(blank.data(), 0));
}

TEST(SmsHeaderTest, ProductCodeAndVersion) {
    struct Case {
        std::uint8_t units;
        std::uint8_t hundreds;
        std::uint8_t extra_and_version;
        std::optional<std::uint32_t> code;
        std::uint8_t version;
    } cases[] = {
        {0x26, 0x70, 0x00, 7026, 0}, {0x26, 0x70, 0x23, 27026, 3}, {0x26, 0x70, 0xA0, 107026, 0},
        {0x00, 0x00, 0x0F, 0, 15},   {0x2A, 0x70, 0x20, {}, 0},    {0x26, 0xF0, 0x21, {}, 1},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> image = sms_image(0x8000, 0x7FF0, 0xC);
        image[0x7FFC] = c.units;
        image[0x7FFD] = c.hundreds;
        image[0x7FFE] = c.extra_and_version;
        const auto header = parse(image);
        EXPECT_EQ(header->product_code, c.code) << std::hex << int{c.units} << int{c.hundreds};
        EXPECT_EQ(header->version, c.version);
    }
}

TEST(SmsHeaderTest, RegionCodes) {
    struct Case {
        std::uint8_t code;
        SmsRegion region;
    } cases[] = {
        {3, SmsRegion::SmsJapan}, {4, SmsRegion::SmsExport},       {5, SmsRegion::GgJapan},
        {6, SmsRegion::GgExport}, {7, SmsRegion::GgInternational}, {0, SmsRegion::Unknown},
        {8, SmsRegion::Unknown},  {0xF, SmsRegion::Unknown},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> image = sms_image(0x8000, 0x7FF0, 0xC);
        image[0x7FFF] = static_cast<std::uint8_t>(c.code << 4 | 0xC);
        const auto header = parse(image);
        EXPECT_EQ(header->region, c.region) << int{c.code};
        EXPECT_EQ(header->region_code, c.code);
        EXPECT_EQ(header->size_code, 0xC);
    }
}

TEST(SmsHeaderTest, EverySizeCode) {
    const std::optional<std::uint32_t> sizes[16] = {
        0x40000, 0x80000, 0x100000, {},     {},     {},     {},      {},
        {},      {},      0x2000,   0x4000, 0x8000, 0xC000, 0x10000, 0x20000,
    };
    for (std::uint8_t code = 0; code < 16; ++code) {
        EXPECT_EQ(sms_size_code_bytes(code), sizes[code]) << int{code};
        EXPECT_EQ(parse(sms_image(0x8000, 0x7FF0, code))->rom_size, sizes[code]) << int{code};
    }
}

}  // namespace
}  // namespace kestrel
