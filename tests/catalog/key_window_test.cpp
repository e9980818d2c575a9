// The CRC-forging fixture: windows and buffers whose CRC-32, as the identify jobs compute it,
// is the key asked for.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <stdexcept>
#include <vector>

#include "device/checksums.h"
#include "tests/support/key_window.h"

namespace kestrel::test {
namespace {

// The extremes, single bits at both ends, and keys of real catalogue rows.
const std::uint32_t kKeys[] = {0x00000000, 0xffffffff, 0x00000001, 0x80000000,
                               0xac8c113e, 0x9fd07b6a, 0xc4507250, 0x4a22a9c5};

class KeyWindow : public testing::TestWithParam<std::uint32_t> {};

TEST_P(KeyWindow, HashesToTheKeyForEverySeed) {
    for (const std::uint32_t seed : {0u, 1u, 0xdeadbeefu}) {
        const std::vector<std::uint8_t> window = make_key_window(GetParam(), seed);
        ASSERT_EQ(window.size(), 8192u);
        EXPECT_EQ(crc32(window.data(), static_cast<std::uint32_t>(window.size())), GetParam())
            << "seed " << seed;
    }
}

INSTANTIATE_TEST_SUITE_P(CatalogKeys, KeyWindow, testing::ValuesIn(kKeys));

TEST(KeyWindow, SeedsGiveDifferentWindowsForOneKey) {
    EXPECT_NE(make_key_window(0xac8c113e, 1), make_key_window(0xac8c113e, 2));
    EXPECT_EQ(make_key_window(0xac8c113e, 1), make_key_window(0xac8c113e, 1));
}

class ForgeCrc32 : public testing::TestWithParam<std::size_t> {};

// Buffers as short as the four rewritten bytes and as long as a whole image; everything before
// the last four bytes is left alone.
TEST_P(ForgeCrc32, RewritesOnlyTheLastFourBytes) {
    const std::size_t length = GetParam();
    std::vector<std::uint8_t> buffer(length);
    std::iota(buffer.begin(), buffer.end(), std::uint8_t{7});
    const std::vector<std::uint8_t> original = buffer;
    for (const std::uint32_t key : kKeys) {
        forge_crc32(buffer.data(), buffer.size(), key);
        EXPECT_EQ(crc32(buffer.data(), static_cast<std::uint32_t>(buffer.size())), key)
            << "length " << length << " key " << std::hex << key;
        EXPECT_TRUE(std::equal(original.begin(), original.end() - 4, buffer.begin()));
    }
}

INSTANTIATE_TEST_SUITE_P(BufferLengths, ForgeCrc32,
                         testing::Values(4, 5, 8191, 8192, 8196, 131072));

TEST(ForgeCrc32, RefusesBuffersShorterThanFourBytes) {
    std::uint8_t bytes[3] = {};
    EXPECT_THROW(forge_crc32(bytes, sizeof bytes, 0x12345678), std::invalid_argument);
}

}  // namespace
}  // namespace kestrel::test
