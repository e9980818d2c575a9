// Fuzz target: the Mega Drive header parser on any image. Properties: only the bytes up to
// 0x200 matter; a parsed ROM size and save memory lie within the cartridge address space
// and agree with the addresses they come from; texts fit their fields, trimmed.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "cartridge/md_header.h"
#include "tests/fuzz/fuzz_check.h"

namespace {

using kestrel::MdHeader;

constexpr std::size_t kHeaderEnd = 0x200;

// Only the end of the text is checked for padding, so leading and inner spaces are allowed. Empty
// text passes, and must be tested first because back() needs a character.
void check_text(const std::string& text, std::size_t width) {
    KESTREL_FUZZ_CHECK(text.size() <= width);
    if (!text.empty()) {
        KESTREL_FUZZ_CHECK(text.back() != ' ' && text.back() != '\0');
    }
}

bool same(const MdHeader& a, const MdHeader& b) {
    return a.system_name == b.system_name && a.copyright == b.copyright && a.year == b.year &&
           a.domestic_title == b.domestic_title && a.overseas_title == b.overseas_title &&
           a.serial == b.serial && a.checksum == b.checksum && a.rom_start == b.rom_start &&
           a.rom_end == b.rom_end && a.rom_size == b.rom_size &&
           a.save_memory.has_value() == b.save_memory.has_value() && a.region_text == b.region_text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::optional<MdHeader> header = kestrel::parse_md_header(data, size);
    // Parses again with everything from 0x200 on cut away; a shorter input is passed whole, since
    // the length must not exceed the data.
    const std::optional<MdHeader> first_bytes_only =
        kestrel::parse_md_header(data, size < kHeaderEnd ? size : kHeaderEnd);
    KESTREL_FUZZ_CHECK(header.has_value() == first_bytes_only.has_value());
    if (!header) {
        return 0;
    }
    // A successful parse implies a full header, so an image even one byte short of 0x200 must give
    // no result.
    KESTREL_FUZZ_CHECK(size >= kHeaderEnd);
    KESTREL_FUZZ_CHECK(same(*header, *first_bytes_only));
    KESTREL_FUZZ_CHECK(header->system_name.rfind("SEGA", 0) == 0);

    if (header->rom_size) {
        KESTREL_FUZZ_CHECK(header->rom_end >= header->rom_start);
        // rom_end is the last address, not one past it, and the size counts from address 0
        // whatever rom_start is: an end of 0x7FFFF gives 0x80000.
        KESTREL_FUZZ_CHECK(*header->rom_size == header->rom_end + 1u);
        KESTREL_FUZZ_CHECK(*header->rom_size <= kestrel::kMdAddressSpace);
    }
    if (const auto& save = header->save_memory) {
        KESTREL_FUZZ_CHECK(save->start <= save->end);
        // The end is inclusive, so it must stay strictly below the address space, while the byte
        // count may equal it.
        KESTREL_FUZZ_CHECK(save->end < kestrel::kMdAddressSpace);
        KESTREL_FUZZ_CHECK(save->bytes() >= 1 && save->bytes() <= kestrel::kMdAddressSpace);
    }
    if (header->year) {
        KESTREL_FUZZ_CHECK(*header->year >= 1900 && *header->year <= 2099);
    }
    // Widths are upper limits in bytes, as trimming may leave a text shorter than its field.
    check_text(header->system_name, 16);
    check_text(header->copyright, 16);
    check_text(header->domestic_title, 48);
    check_text(header->overseas_title, 48);
    check_text(header->serial, 14);
    check_text(header->io_support, 16);
    check_text(header->region_text, 16);
    return 0;
}
