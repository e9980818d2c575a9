// Fuzz target: the Master System header parser on any image. Properties: a header is found
// only where one may sit, wholly inside the image, and at the first such place holding
// "TMR SEGA"; its fields are the nibbles they come from, and its ROM size is what the size
// code stands for, never more than the 1 MiB the codes name.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

#include "cartridge/sms_header.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

constexpr std::size_t kHeaderBytes = 16;
constexpr std::uint32_t kLargestCodedSize = 1u << 20;

bool holds_signature(const std::uint8_t* data, std::size_t size, std::size_t offset) {
    return offset + kHeaderBytes <= size && std::memcmp(data + offset, "TMR SEGA", 8) == 0;
}

}  // namespace

// Input: the image size (two bytes), where to put the rest (two bytes), then the bytes put
// there; the image is zeros elsewhere. Headers sit up to 32 KiB in, far beyond what the
// fuzzer would grow an image to byte by byte.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t input_size) {
    if (input_size < 4) {
        return 0;
    }
    const std::size_t size = (input[0] | input[1] << 8) % (0x8000 + 2 * kHeaderBytes);
    const std::size_t at = (input[2] | input[3] << 8) % (0x8000 + kHeaderBytes);
    std::vector<std::uint8_t> image(size);
    for (std::size_t i = 4; i < input_size && at + i - 4 < size; ++i) {
        image[at + i - 4] = input[i];
    }
    const std::uint8_t* data = image.data();
    const std::optional<kestrel::SmsHeader> header = kestrel::parse_sms_header(data, size);
    std::optional<std::size_t> first;
    for (std::size_t offset : kestrel::kSmsHeaderOffsets) {
        if (!first && holds_signature(data, size, offset)) {
            first = offset;
        }
    }
    KESTREL_FUZZ_CHECK(header.has_value() == first.has_value());
    if (!header) {
        return 0;
    }
    KESTREL_FUZZ_CHECK(header->offset == *first);
    const std::uint8_t* bytes = data + header->offset;
    KESTREL_FUZZ_CHECK(header->checksum == (bytes[0x0A] | bytes[0x0B] << 8));
    KESTREL_FUZZ_CHECK(header->version == (bytes[0x0E] & 0x0F));
    KESTREL_FUZZ_CHECK(header->region_code == bytes[0x0F] >> 4);
    KESTREL_FUZZ_CHECK(header->size_code == (bytes[0x0F] & 0x0F));
    KESTREL_FUZZ_CHECK(header->rom_size == kestrel::sms_size_code_bytes(header->size_code));
    if (header->rom_size) {
        KESTREL_FUZZ_CHECK(*header->rom_size <= kLargestCodedSize);
    }
    if (header->product_code) {
        // Four BCD digits and a nibble of ten thousands.
        KESTREL_FUZZ_CHECK(*header->product_code <= 159999);
        KESTREL_FUZZ_CHECK(*header->product_code % 10000 ==
                           (bytes[0x0D] >> 4) * 1000u + (bytes[0x0D] & 0x0F) * 100u +
                               (bytes[0x0C] >> 4) * 10u + (bytes[0x0C] & 0x0F));
    }
    return 0;
}
