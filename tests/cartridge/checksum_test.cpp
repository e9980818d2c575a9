// The internal checksums: MD words after the header, SMS bytes over each size code's ranges.

#include <gtest/gtest.h>

#include <vector>

#include "cartridge/md_checksum.h"
#include "cartridge/md_header.h"
#include "cartridge/sms_checksum.h"
#include "tests/cartridge/header_fixtures.h"

namespace kestrel {
namespace {

TEST(MdChecksumTest, SumsBigEndianWordsFrom0x200) {
    struct Case {
        const char* what;
        std::vector<std::uint8_t> after_header;
        std::uint16_t sum;
    } cases[] = {
        {"nothing after the header", {}, 0},
        {"big-endian words", {0x12, 0x34, 0x00, 0x01}, 0x1235},
        {"carries out of 16 bits are dropped", {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x03}, 0x0001},
        {"odd last byte is a high byte", {0x00, 0x01, 0x80}, 0x8001},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> image = test::md_image(0x200);
        image.insert(image.end(), c.after_header.begin(), c.after_header.end());
        EXPECT_EQ(md_checksum(image.data(), image.size()), c.sum) << c.what;
    }
}

// The sum runs in blocks of whole words and then word by word: every length about a block's
// end must come out as the plain word-by-word sum.
TEST(MdChecksumTest, AnyLengthSumsAsWordByWord) {
    std::vector<std::uint8_t> image(0x200 + 3 * 64 + 2);
    for (std::size_t i = 0; i < image.size(); ++i)
        image[i] = static_cast<std::uint8_t>(i * 151 + 7);
    for (std::size_t size = 0x200; size <= image.size(); ++size) {
        std::uint16_t expected = 0;
        for (std::size_t at = 0x200; at < size; at += 2) {
            const std::uint8_t low = at + 1 < size ? image[at + 1] : 0;
            expected = static_cast<std::uint16_t>(expected + (image[at] << 8 | low));
        }
        EXPECT_EQ(md_checksum(image.data(), size), expected) << size;
    }
}

TEST(MdChecksumTest, HeaderAgainstImage) {
    std::vector<std::uint8_t> image = test::md_image(0x20000);
    test::put_be16(image, 0x18E, md_checksum(image.data(), image.size()));
    MdHeader header = *parse_md_header(image.data(), image.size());
    EXPECT_EQ(check_md_checksum(image.data(), image.size(), header), ChecksumCheck::Matches);
    // The vectors and header are not summed; a ROM byte is.
    image[0x100] ^= 0x01;
    EXPECT_EQ(check_md_checksum(image.data(), image.size(), header), ChecksumCheck::Matches);
    image[0x1FFFF] ^= 0x01;
    EXPECT_EQ(check_md_checksum(image.data(), image.size(), header), ChecksumCheck::Differs);
    EXPECT_EQ(check_md_checksum(image.data(), 0x200, header), ChecksumCheck::CannotCheck);
}

// Every byte 0xFF, so that each counted byte moves the sum and carries pile up; the image
// runs 16 KiB past the code's last range so that a byte counted beyond it shows.
TEST(SmsChecksumTest, EverySizeCodeCountsItsRangesWithoutTheHeader) {
    struct Case {
        std::uint8_t code;
        std::size_t header;
        std::size_t range_end;
        std::size_t counted;  // bytes in the ranges, the header's left out
    } cases[] = {
        {0xA, 0x1FF0, 0x1FF0, 0x1FF0},
        {0xB, 0x3FF0, 0x3FF0, 0x3FF0},
        {0xC, 0x7FF0, 0x7FF0, 0x7FF0},
        {0xD, 0x7FF0, 0xBFF0, 0xBFF0 - 16},
        {0xE, 0x7FF0, 0x10000, 0x7FF0 + 0x8000},
        {0xF, 0x7FF0, 0x20000, 0x7FF0 + 0x18000},
        {0x0, 0x7FF0, 0x40000, 0x7FF0 + 0x38000},
        {0x1, 0x7FF0, 0x80000, 0x7FF0 + 0x78000},
        {0x2, 0x7FF0, 0x100000, 0x7FF0 + 0xF8000},
        // A header inside a range is left out wherever it sits.
        {0xC, 0x3FF0, 0x7FF0, 0x7FF0 - 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.code));
        std::vector<std::uint8_t> image(c.range_end + 0x4000, 0xFF);
        const auto expected = static_cast<std::uint16_t>(0xFF * c.counted);
        EXPECT_EQ(sms_checksum(image.data(), image.size(), c.code, c.header), expected);
        // Exactly as long as the last range is enough; a byte shorter is not.
        EXPECT_EQ(sms_checksum(image.data(), c.range_end, c.code, c.header), expected);
        EXPECT_FALSE(sms_checksum(image.data(), c.range_end - 1, c.code, c.header));
    }
}

TEST(SmsChecksumTest, CodesWithoutRangesCannotBeChecked) {
    std::vector<std::uint8_t> image(0x100000, 0x01);
    for (std::uint8_t code = 0x3; code <= 0x9; ++code) {
        EXPECT_FALSE(sms_checksum(image.data(), image.size(), code, 0x7FF0)) << int{code};
    }
}

TEST(SmsChecksumTest, HeaderAgainstImage) {
    std::vector<std::uint8_t> image = test::sms_image(0x20000, 0x7FF0, 0xF);
    const std::uint16_t sum = *sms_checksum(image.data(), image.size(), 0xF, 0x7FF0);
    image[0x7FFA] = static_cast<std::uint8_t>(sum);
    image[0x7FFB] = static_cast<std::uint8_t>(sum >> 8);
    const SmsHeader header = *parse_sms_header(image.data(), image.size());
    EXPECT_EQ(check_sms_checksum(image.data(), image.size(), header), ChecksumCheck::Matches);
    image[0x1FFFF] ^= 0x01;
    EXPECT_EQ(check_sms_checksum(image.data(), image.size(), header), ChecksumCheck::Differs);
    EXPECT_EQ(check_sms_checksum(image.data(), 0x10000, header), ChecksumCheck::CannotCheck);
}

}  // namespace
}  // namespace kestrel
