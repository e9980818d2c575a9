// Save file layouts: each one's bytes, and files taken back by their size and content.

#include "operations/save_layout.h"

#include <gtest/gtest.h>

#include <vector>

namespace kestrel {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(SaveLayout, EncodesEachLayout) {
    const Bytes save = {0x12, 0x34, 0x56};
    Bytes padded = {0x12, 0x12, 0x34, 0x34, 0x56, 0x56};
    padded.resize(64 * 1024, 0xFF);
    EXPECT_EQ(encode_save(save, SaveLayout::Packed), save);
    EXPECT_EQ(encode_save(save, SaveLayout::OddBytes), (Bytes{0xFF, 0x12, 0xFF, 0x34, 0xFF, 0x56}));
    EXPECT_EQ(encode_save(save, SaveLayout::Doubled), (Bytes{0x12, 0x12, 0x34, 0x34, 0x56, 0x56}));
    EXPECT_EQ(encode_save(save, SaveLayout::DoubledPadded), padded);
    // A save of 64 KiB doubles past the padding: nothing is cut or added.
    EXPECT_EQ(encode_save(Bytes(64 * 1024, 7), SaveLayout::DoubledPadded).size(), 128u * 1024);
}

TEST(SaveLayout, TakesFilesBackByTheirSize) {
    const struct {
        const char* name;
        Bytes file;
        std::uint32_t bytes;
        bool packed_only;
        std::optional<SaveLayout> layout;  // none: refused
    } cases[] = {
        {"packed", {1, 2, 3}, 3, false, SaveLayout::Packed},
        {"pairs equal: doubled", {1, 1, 2, 2, 3, 3}, 3, false, SaveLayout::Doubled},
        {"even bytes fill: odd bytes", {0xFF, 1, 0xFF, 2, 0xFF, 3}, 3, false, SaveLayout::OddBytes},
        {"even bytes zero: odd bytes", {0, 1, 0, 2, 0, 3}, 3, false, SaveLayout::OddBytes},
        {"64 KiB: padded",
         [] {
             Bytes file = {1, 1, 2, 2, 3, 3};
             file.resize(64 * 1024, 0xFF);
             return file;
         }(),
         3, false, SaveLayout::DoubledPadded},
        {"twice the size, SMS", {1, 1, 2, 2, 3, 3}, 3, true, std::nullopt},
        {"one byte short", {1, 2}, 3, false, std::nullopt},
        {"three times", Bytes(9, 1), 3, false, std::nullopt},
        {"64 KiB for 64 KiB is packed", Bytes(64 * 1024, 5), 64 * 1024, false, SaveLayout::Packed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<DecodedSave> decoded = decode_save(c.file, c.bytes, c.packed_only);
        ASSERT_EQ(decoded.has_value(), c.layout.has_value());
        if (!decoded)
            continue;
        EXPECT_EQ(decoded->layout, *c.layout);
        if (c.bytes == 3) {
            EXPECT_EQ(decoded->bytes, (Bytes{1, 2, 3}));
        }
    }
}

TEST(SaveLayout, EveryLayoutReadsBackAsItWasWritten) {
    Bytes save(8 * 1024);
    for (std::size_t i = 0; i < save.size(); ++i)
        save[i] = static_cast<std::uint8_t>(i * 31 + 7);
    for (SaveLayout layout : {SaveLayout::Packed, SaveLayout::OddBytes, SaveLayout::Doubled,
                              SaveLayout::DoubledPadded}) {
        SCOPED_TRACE(static_cast<int>(layout));
        const auto decoded = decode_save(encode_save(save, layout), 8 * 1024, false);
        ASSERT_TRUE(decoded);
        EXPECT_EQ(decoded->bytes, save);
        EXPECT_EQ(decoded->layout, layout);
    }
}

}  // namespace
}  // namespace kestrel
