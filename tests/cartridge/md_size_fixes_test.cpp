// The table of MD headers known to state the wrong ROM size.

#include "cartridge/md_size_fixes.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/cartridge/header_fixtures.h"

namespace kestrel {
namespace {

MdHeader header_with(std::string_view serial, std::uint32_t stated_size) {
    std::vector<std::uint8_t> image = test::md_image(0x400);
    test::put_text(image, 0x180, serial, 14);
    test::put_be32(image, 0x1A4, stated_size - 1);
    return *parse_md_header(image.data(), image.size());
}

TEST(MdSizeFixesTest, EveryRowCorrectsItsHeader) {
    ASSERT_GT(kMdSizeFixCount, 0u);
    for (std::size_t i = 0; i < kMdSizeFixCount; ++i) {
        const MdSizeFix& fix = kMdSizeFixes[i];
        SCOPED_TRACE(std::string(fix.serial));
        EXPECT_EQ(md_header_rom_size(header_with(fix.serial, fix.stated_size)), fix.real_size);
        // The same serial stating another size is not the known case.
        EXPECT_EQ(md_header_rom_size(header_with(fix.serial, fix.stated_size / 2)),
                  fix.stated_size / 2);
    }
}

TEST(MdSizeFixesTest, RowsHoldTogether) {
    std::set<std::string_view> serials;
    for (std::size_t i = 0; i < kMdSizeFixCount; ++i) {
        const MdSizeFix& fix = kMdSizeFixes[i];
        SCOPED_TRACE(std::string(fix.serial));
        EXPECT_TRUE(serials.insert(fix.serial).second) << "repeated row";
        EXPECT_LE(fix.serial.size(), 14u);
        EXPECT_NE(fix.stated_size, fix.real_size);
        EXPECT_LE(fix.real_size, kMdAddressSpace);
    }
}

TEST(MdSizeFixesTest, OtherHeadersKeepTheirSize) {
    EXPECT_EQ(md_header_rom_size(header_with("GM 00000001-00", 4u << 20)), 4u << 20);
    EXPECT_EQ(md_header_rom_size(header_with("GM 00000001-00", 0x180000)), 0x180000u);
    MdHeader no_size = header_with("GM T-12056 -00", 4u << 20);
    no_size.rom_size.reset();
    EXPECT_FALSE(md_header_rom_size(no_size));
}

}  // namespace
}  // namespace kestrel
