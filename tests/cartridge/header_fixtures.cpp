#include "tests/cartridge/header_fixtures.h"

#include <algorithm>
#include <random>

namespace kestrel::test {

std::vector<std::uint8_t> patterned_bytes(std::size_t size, std::uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<std::uint8_t> bytes(size);
    for (std::uint8_t& byte : bytes) {
        byte = static_cast<std::uint8_t>(random());
    }
    return bytes;
}

void put_text(std::vector<std::uint8_t>& image, std::size_t at, std::string_view text,
              std::size_t field, char pad) {
    for (std::size_t i = 0; i < field; ++i) {
        image[at + i] = static_cast<std::uint8_t>(i < text.size() ? text[i] : pad);
    }
}

void put_be16(std::vector<std::uint8_t>& image, std::size_t at, std::uint16_t value) {
    image[at] = static_cast<std::uint8_t>(value >> 8);
    image[at + 1] = static_cast<std::uint8_t>(value);
}

void put_be32(std::vector<std::uint8_t>& image, std::size_t at, std::uint32_t value) {
    put_be16(image, at, static_cast<std::uint16_t>(value >> 16));
    put_be16(image, at + 2, static_cast<std::uint16_t>(value));
}

std::vector<std::uint8_t> md_image(std::size_t size) {
    std::vector<std::uint8_t> image = patterned_bytes(size);
    put_text(image, 0x100, "SEGA MEGA DRIVE", 16);
    put_text(image, 0x110, "(C)KSTL 1994.MAR", 16);
    put_text(image, 0x120, "KESTREL TEST CARTRIDGE", 48);
    put_text(image, 0x150, "KESTREL TEST CARTRIDGE", 48);
    put_text(image, 0x180, "GM 00000001-00", 14);
    put_be16(image, 0x18E, 0);
    put_text(image, 0x190, "J", 16);
    put_be32(image, 0x1A0, 0);
    put_be32(image, 0x1A4, static_cast<std::uint32_t>(size - 1));
    put_be32(image, 0x1A8, 0x00FF0000);
    put_be32(image, 0x1AC, 0x00FFFFFF);
    put_text(image, 0x1B0, "", 12);
    put_text(image, 0x1BC, "", 12);
    put_text(image, 0x1C8, "", 40);
    put_text(image, 0x1F0, "JUE", 16);
    return image;
}

std::vector<std::uint8_t> sms_image(std::size_t size, std::size_t offset, std::uint8_t size_code) {
    // An image may end inside its header: the header is written whole, the image cut after.
    std::vector<std::uint8_t> image = patterned_bytes(std::max(size, offset + 16));
    put_text(image, offset, "TMR SEGA", 8);
    image[offset + 8] = 0;
    image[offset + 9] = 0;
    image[offset + 10] = 0x34;
    image[offset + 11] = 0x12;
    image[offset + 12] = 0x26;
    image[offset + 13] = 0x70;
    image[offset + 14] = 0x21;
    image[offset + 15] = static_cast<std::uint8_t>(0x40 | size_code);
    image.resize(size);
    return image;
}

void put_codemasters_header(std::vector<std::uint8_t>& image, std::uint8_t banks, bool broken) {
    constexpr std::uint16_t kSum = 0x4321;
    const auto inverse = static_cast<std::uint16_t>(0x10000 - kSum + (broken ? 1 : 0));
    const std::uint8_t header[16] = {banks,
                                     0x01,
                                     0x02,
                                     0x93,
                                     0x10,
                                     0x20,
                                     static_cast<std::uint8_t>(kSum),
                                     static_cast<std::uint8_t>(kSum >> 8),
                                     static_cast<std::uint8_t>(inverse),
                                     static_cast<std::uint8_t>(inverse >> 8)};
    std::copy(std::begin(header), std::end(header), image.begin() + 0x7FE0);
}

}  // namespace kestrel::test
