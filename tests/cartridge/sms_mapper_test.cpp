// The Codemasters header at 0x7FE0: taken only when its checksum and the inverse add up to
// 0x10000, it counts banks and its last six bytes are zero.

#include "cartridge/sms_mapper.h"

#include <gtest/gtest.h>

#include <array>

namespace kestrel {
namespace {

// A header of `banks` banks with checksum `sum` and `inverse`; built in 1991-03-04 12:34.
std::array<std::uint8_t, 16> header(std::uint8_t banks, std::uint16_t sum, std::uint16_t inverse) {
    return {banks,
            0x04,
            0x03,
            0x91,
            0x12,
            0x34,
            static_cast<std::uint8_t>(sum),
            static_cast<std::uint8_t>(sum >> 8),
            static_cast<std::uint8_t>(inverse),
            static_cast<std::uint8_t>(inverse >> 8)};
}

TEST(CodemastersHeader, ReadsTheBanksTheDateAndTheChecksum) {
    const auto bytes = header(16, 0x1234, 0x10000 - 0x1234);
    const std::optional<CodemastersHeader> read = parse_codemasters_header(bytes.data());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->banks, 16);
    EXPECT_EQ(read->checksum, 0x1234);
    EXPECT_EQ(read->day, 0x04);
    EXPECT_EQ(read->month, 0x03);
    EXPECT_EQ(read->year, 0x91);
    EXPECT_EQ(read->hour, 0x12);
    EXPECT_EQ(read->minute, 0x34);
}

TEST(CodemastersHeader, ABrokenPairNoBanksOrATailOfBytesIsNone) {
    EXPECT_FALSE(parse_codemasters_header(header(16, 0x1234, 0x10000 - 0x1235).data()));
    EXPECT_FALSE(parse_codemasters_header(header(16, 0, 0).data()));  // 0 has no inverse
    EXPECT_FALSE(parse_codemasters_header(header(0, 0x1234, 0x10000 - 0x1234).data()));
    auto tail = header(16, 0x1234, 0x10000 - 0x1234);
    tail[15] = 1;
    EXPECT_FALSE(parse_codemasters_header(tail.data()));
    const std::array<std::uint8_t, 16> erased = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                                                 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_FALSE(parse_codemasters_header(erased.data()));
}

TEST(SmsBankPaging, EachMapperHasItsRegisterAndWindow) {
    EXPECT_EQ(sms_bank_paging(SmsMapper::Sega).select, 0xFFFFu);
    EXPECT_EQ(sms_bank_paging(SmsMapper::Sega).window, 0x4000u);
    EXPECT_EQ(sms_bank_paging(SmsMapper::Codemasters).select, 0x8000u);
    EXPECT_EQ(sms_bank_paging(SmsMapper::Codemasters).window, 0x8000u);
    EXPECT_EQ(sms_bank_paging(SmsMapper::Korean).select, 0xA000u);
    EXPECT_EQ(sms_bank_paging(SmsMapper::Korean).window, 0x8000u);
}

}  // namespace
}  // namespace kestrel
