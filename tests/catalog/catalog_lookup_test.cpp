// Lookups in the two catalogues: both ends of each table, keys carried by several rows, and
// keys that no row carries.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "catalog/md_catalog.h"
#include "catalog/sms_catalog.h"

namespace kestrel {
namespace {

struct MdHit {
    std::uint32_t key;
    std::string title;
    std::uint32_t size;
};

class MdLookup : public testing::TestWithParam<MdHit> {};

TEST_P(MdLookup, FindsTheFirstRowWithTheKey) {
    const MdHit& hit = GetParam();
    const auto index = md_catalog_lookup(hit.key);
    ASSERT_TRUE(index.has_value());
    ASSERT_LT(*index, md_catalog_count);
    EXPECT_EQ(md_catalog[*index].title, hit.title);
    EXPECT_EQ(md_catalog[*index].size, hit.size);
    EXPECT_EQ(md_catalog[*index].key_crc, hit.key);
}

INSTANTIATE_TEST_SUITE_P(
    MdCatalogRows, MdLookup,
    testing::Values(MdHit{0xac8c113e, "James Bond 007 - The Duel (Jpn)", 524288},
                    MdHit{0x9f3374b7, "Shi Liu Zhang Ma Jiang (Chi)", 1048576},
                    MdHit{0x0647afcd, "Frog Dude (Prototype)", 99792},
                    MdHit{0xc83fb73f, "Pier Solar and the Great Architects (World, Rev. C)",
                          8388608},
                    // Carried by the 2621440-byte combined cartridge behind it as well.
                    MdHit{0x9fd07b6a, "Sonic & Knuckles (World)", 2097152},
                    MdHit{0xf0b1a030, "[BIOS] X'Eye (USA) (v2.00)", 131072}));

TEST(MdLookup, SearchesFromTheFirstRowToTheLast) {
    EXPECT_EQ(md_catalog_lookup(0xac8c113e), std::optional<std::size_t>(0));
    EXPECT_EQ(md_catalog_lookup(0xf0b1a030), std::optional<std::size_t>(md_catalog_count - 1));
}

TEST(MdLookup, TheSecondRowOfATieIsNeverFound) {
    const auto first = md_catalog_lookup(0x9fd07b6a);
    ASSERT_TRUE(first.has_value());
    ASSERT_LT(*first + 1, md_catalog_count);
    const MdCatalogEntry& shadowed = md_catalog[*first + 1];
    EXPECT_EQ(shadowed.key_crc, 0x9fd07b6au);
    EXPECT_EQ(std::string(shadowed.title), "Sonic & Knuckles + Sonic The Hedgehog (World)");
    EXPECT_EQ(shadowed.size, 2621440u);
}

struct SmsHit {
    std::uint32_t key;
    std::string name;
    std::uint32_t size;
    std::uint32_t image_crc;
};

class SmsLookup : public testing::TestWithParam<SmsHit> {};

TEST_P(SmsLookup, FindsTheFirstRowWithTheKey) {
    const SmsHit& hit = GetParam();
    const auto index = sms_catalog_lookup(hit.key);
    ASSERT_TRUE(index.has_value());
    ASSERT_LT(*index, sms_catalog_count);
    EXPECT_EQ(sms_catalog[*index].name, hit.name);
    EXPECT_EQ(sms_catalog[*index].size, hit.size);
    EXPECT_EQ(sms_catalog[*index].key_crc, hit.key);
    EXPECT_EQ(sms_catalog[*index].image_crc, hit.image_crc);
}

INSTANTIATE_TEST_SUITE_P(
    SmsCatalogRows, SmsLookup,
    testing::Values(
        SmsHit{0x31fe5dbb, "20 em 1 (Brazil)", 262144, 0xf0f35c22},
        SmsHit{0xff478834, "Dallyeora Pigu-Wang (Korea) (Unl)", 442368, 0x89b79e77},
        SmsHit{0x5efbd822, "Street Fighter II' (Brazil)", 819200, 0x0f8287ec},
        // Carried by the 32768-byte release behind it as well.
        SmsHit{0xc4507250, "Teddy Boy Blues (Japan) (Proto) (Ep-MyCard)", 49152, 0xd7508041},
        // An 8 KiB image is its own key window.
        SmsHit{0x0072ed54, "[BIOS] Sega Master System (USA, Europe) (v1.3)", 8192, 0x0072ed54},
        SmsHit{0x4a22a9c5, "[BIOS] Sonic The Hedgehog (Europe)", 262144, 0x81c3476b}));

TEST(SmsLookup, SearchesFromTheFirstRowToTheLast) {
    EXPECT_EQ(sms_catalog_lookup(0x31fe5dbb), std::optional<std::size_t>(0));
    EXPECT_EQ(sms_catalog_lookup(0x4a22a9c5), std::optional<std::size_t>(sms_catalog_count - 1));
}

TEST(SmsLookup, TheSecondRowOfATieIsNeverFound) {
    const auto first = sms_catalog_lookup(0xc4507250);
    ASSERT_TRUE(first.has_value());
    ASSERT_LT(*first + 1, sms_catalog_count);
    const SmsCatalogEntry& shadowed = sms_catalog[*first + 1];
    EXPECT_EQ(shadowed.key_crc, 0xc4507250u);
    EXPECT_EQ(std::string(shadowed.name), "Teddy Boy Blues (Japan)");
    EXPECT_EQ(shadowed.size, 32768u);
}

// Keys of neither table, the extremes, a neighbour of a real key, and each table's keys in
// the other table.
TEST(CatalogLookup, UnknownKeysFindNothing) {
    for (const std::uint32_t key : {0x00000000u, 0xffffffffu, 0xac8c113fu, 0x31fe5dbcu}) {
        EXPECT_EQ(md_catalog_lookup(key), std::nullopt) << std::hex << key;
        EXPECT_EQ(sms_catalog_lookup(key), std::nullopt) << std::hex << key;
    }
    EXPECT_EQ(sms_catalog_lookup(0xac8c113e), std::nullopt);
    EXPECT_EQ(md_catalog_lookup(0x31fe5dbb), std::nullopt);
}

}  // namespace
}  // namespace kestrel
