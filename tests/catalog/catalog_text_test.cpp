// The catalogue texts: MD texts stored as GBK bytes that decode to the titles as written, and
// every text of every row present.

#include <gtest/gtest.h>

#include <string>

#include "catalog/md_catalog.h"
#include "catalog/sms_catalog.h"
#include "tests/catalog/gbk_to_utf8.h"

namespace kestrel {
namespace {

const MdCatalogEntry& md_entry_with_key(std::uint32_t key) {
    const auto index = md_catalog_lookup(key);
    if (!index) {
        ADD_FAILURE() << "no MD row with key 0x" << std::hex << key;
        return md_catalog[0];
    }
    return md_catalog[*index];
}

struct GbkText {
    std::uint32_t key;
    std::string alt_title_utf8;
};

class MdGbkText : public testing::TestWithParam<GbkText> {};

TEST_P(MdGbkText, AltTitleDecodesAsGbk) {
    const MdCatalogEntry& entry = md_entry_with_key(GetParam().key);
    EXPECT_EQ(test::gbk_to_utf8(entry.alt_title), GetParam().alt_title_utf8);
}

INSTANTIATE_TEST_SUITE_P(
    NonAscii, MdGbkText,
    testing::Values(
        // A Japanese kanji that GBK carries, beside plain ASCII.
        GbkText{0xac8c113e, u8"007 死闘 JAMES BOND THE DUEL ~ 007 Shitou - The Duel (Box)"},
        // Traditional Chinese characters.
        GbkText{0x9f3374b7, u8"十六張麻將"}));

TEST(MdCatalogText, EveryRowHasAllFourTextsAndATitle) {
    for (std::size_t index = 0; index < md_catalog_count; ++index) {
        const MdCatalogEntry& entry = md_catalog[index];
        ASSERT_NE(entry.title, nullptr) << index;
        ASSERT_NE(entry.year, nullptr) << index;
        ASSERT_NE(entry.publisher, nullptr) << index;
        ASSERT_NE(entry.alt_title, nullptr) << index;
        EXPECT_NE(entry.title[0], '\0') << index;
        for (const char* text : {entry.title, entry.year, entry.publisher, entry.alt_title}) {
            EXPECT_TRUE(test::gbk_to_utf8(text).has_value()) << index << ": " << text;
        }
    }
}

TEST(MdCatalogText, AnUnrecordedAltTitleIsEmptyAndUnknownFieldsKeepTheirMarks) {
    EXPECT_EQ(std::string(md_entry_with_key(0x0647afcd).alt_title), "");
    const MdCatalogEntry& bios = md_entry_with_key(0xf0b1a030);
    EXPECT_EQ(std::string(bios.year), "19??");
    EXPECT_EQ(std::string(bios.publisher), "????");
    EXPECT_EQ(std::string(bios.alt_title), "????");
}

TEST(SmsCatalogText, EveryRowHasAName) {
    for (std::size_t index = 0; index < sms_catalog_count; ++index) {
        ASSERT_NE(sms_catalog[index].name, nullptr) << index;
        EXPECT_NE(sms_catalog[index].name[0], '\0') << index;
    }
}

}  // namespace
}  // namespace kestrel
