/*
 * Holds two checksum routines to fixed check values and to independent computations of the same
 * sums. The CRC-32 is compared with zlib's over many lengths and off alignment, and its piecewise
 * form with the whole-buffer result. The CRC-16 is compared with a reference worked out one bit at
 * a time. Random data comes from fixed seeds, so a failing length fails again with the same bytes.
 */
#include "device/checksums.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <random>
#include <vector>

namespace kestrel {
namespace {

TEST(Crc32, CheckValueOfTheDigits) {
    const char* digits = "123456789";
    EXPECT_EQ(crc32(digits, 9), 0xCBF43926u);
}

TEST(Crc32, EmptyInputIsZero) {
    const std::uint8_t byte = 0xAB;
    EXPECT_EQ(crc32(&byte, 0), 0u);
    // The length alone decides here: with zero bytes to sum, a null pointer is accepted.
    EXPECT_EQ(crc32(nullptr, 0), 0u);
}

TEST(Crc32, EqualsZlibOnRandomBuffers) {
    std::mt19937 random(20240611);
    for (std::size_t length : {1u, 2u, 3u, 7u, 8u, 31u, 255u, 1023u, 8192u, 65537u, 1u << 20}) {
        std::vector<std::uint8_t> data(length);
        for (auto& byte : data) {
            byte = static_cast<std::uint8_t>(random());
        }
        // The leading :: picks zlib's function; the unqualified call below finds the one in
        // namespace kestrel.
        const auto expected = static_cast<std::uint32_t>(
            ::crc32(::crc32(0L, Z_NULL, 0), data.data(), static_cast<uInt>(length)));
        EXPECT_EQ(crc32(data.data(), static_cast<std::uint32_t>(length)), expected)
            << "length " << length;
        // The same bytes starting off any alignment the folding loop might assume.
        if (length > 1) {
            const auto tail = static_cast<std::uint32_t>(
                ::crc32(0L, data.data() + 1, static_cast<uInt>(length - 1)));
            EXPECT_EQ(crc32(data.data() + 1, static_cast<std::uint32_t>(length - 1)), tail)
                << "length " << length - 1 << " off alignment";
        }
    }
}

TEST(Crc32, UpdatingPieceByPieceEqualsTheWholeBuffer) {
    const char* digits = "123456789";
    // Splits 0 and 9 make one piece empty, which must leave the running value as it was.
    for (std::uint32_t split = 0; split <= 9; ++split) {
        const std::uint32_t head = crc32_update(0, digits, split);
        EXPECT_EQ(crc32_update(head, digits + split, 9 - split), 0xCBF43926u) << split;
    }
}

TEST(Crc16Xmodem, CheckValueOfTheDigits) {
    const auto* digits = reinterpret_cast<const std::uint8_t*>("123456789");
    EXPECT_EQ(crc16_xmodem(digits, 9), 0x31C3);
}

TEST(Crc16Xmodem, RegisterAfterTheLeadByte) {
    const std::uint8_t lead = 0x5A;
    EXPECT_EQ(crc16_xmodem(&lead, 1), 0xFBBF);
    EXPECT_EQ(crc16_xmodem(&lead, 0), 0x0000);
}

TEST(Crc16Xmodem, MatchesBitwiseDefinition) {
    // Bit-at-a-time reference, independent of the table.
    auto reference = [](const std::vector<std::uint8_t>& data) {
        unsigned crc = 0;
        for (std::uint8_t byte : data) {
            crc ^= unsigned{byte} << 8;
            for (int bit = 0; bit < 8; ++bit) {
                // The bit leaving at the top decides whether the polynomial is mixed in, and the
                // mask drops what shifts past 16 bits. A single byte 0x01 starts as 0x0100,
                // reaches 0x8000 after seven shifts, and the eighth gives 0x1021.
                crc = (crc & 0x8000) ? ((crc << 1) ^ 0x1021) & 0xFFFF : (crc << 1) & 0xFFFF;
            }
        }
        return static_cast<std::uint16_t>(crc);
    };
    std::mt19937 random(7);
    for (std::size_t length : {1u, 2u, 16u, 510u}) {
        std::vector<std::uint8_t> data(length);
        for (auto& byte : data) {
            byte = static_cast<std::uint8_t>(random());
        }
        EXPECT_EQ(crc16_xmodem(data.data(), static_cast<std::uint32_t>(length)), reference(data))
            << "length " << length;
    }
}

}  // namespace
}  // namespace kestrel
