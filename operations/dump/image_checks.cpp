/*
 * Gathers the evidence an image carries about itself and ranks it against a DAT lookup. The
 * console picks the header parser, and an image that isn't MD also has its key window looked up in
 * the SMS catalogue. The ranking reads only these results, never the image.
 */
#include "operations/dump/image_checks.h"

#include "cartridge/md_checksum.h"
#include "cartridge/sms_checksum.h"
#include "catalog/sms_catalog.h"
#include "device/checksums.h"

namespace kestrel {
namespace {

constexpr std::uint32_t kKeyWindowSize = 8192;
// SMS images up to this size have no paging: their key window is the one address 0x4000
// shows, the image repeated.
constexpr std::uint32_t kSmsUnpagedMax = 0xC000;
constexpr std::uint32_t kSmsKeyWindowAddress = 0x4000;

// Without a header the default result goes back, with `header` unset. `computed` is filled in only
// for a match or a difference, so read it together with `result`.
ChecksumChecked check_md(const std::uint8_t* image, std::uint32_t size) {
    ChecksumChecked checked;
    const std::optional<MdHeader> header = parse_md_header(image, size);
    if (!header)
        return checked;
    checked.header = true;
    checked.stated = header->checksum;
    checked.result = check_md_checksum(image, size, *header);
    // Summed again only when it differs: a match is the stated value.
    if (checked.result == ChecksumCheck::Matches)
        checked.computed = checked.stated;
    else if (checked.result == ChecksumCheck::Differs)
        checked.computed = md_checksum(image, size);
    return checked;
}

ChecksumChecked check_sms(const std::uint8_t* image, std::uint32_t size) {
    ChecksumChecked checked;
    const std::optional<SmsHeader> header = parse_sms_header(image, size);
    if (!header)
        return checked;
    checked.header = true;
    checked.stated = header->checksum;
    checked.result = check_sms_checksum(image, size, *header);
    if (checked.result == ChecksumCheck::Matches)
        checked.computed = checked.stated;
    else if (checked.result == ChecksumCheck::Differs)
        checked.computed = sms_checksum(image, size, header->size_code, header->offset);
    return checked;
}

// The catalogue entry whose key the image's key window carries, and whether the image's
// CRC-32 is the entry's.
std::optional<CatalogImageChecked> check_sms_catalog(const std::uint8_t* image, std::uint32_t size,
                                                     std::uint32_t crc) {
    // Also keeps a size of 0 away from the modulo below.
    if (size < kKeyWindowSize)
        return std::nullopt;
    // 32 KiB gives offset 0x4000 and 8 KiB wraps to 0. At 20 KiB the window would end at 0x6000,
    // past the image's 0x5000, so there is no lookup.
    const std::uint32_t offset = size > kSmsUnpagedMax ? 0 : kSmsKeyWindowAddress % size;
    if (offset + kKeyWindowSize > size)
        return std::nullopt;
    const auto index = sms_catalog_lookup(crc32(image + offset, kKeyWindowSize));
    if (!index)
        return std::nullopt;
    // A known key with another CRC-32 still returns its entry, with `matches` false.
    return CatalogImageChecked{*index, sms_catalog[*index].image_crc == crc};
}

}  // namespace

ImageChecks check_image(Console console, const std::uint8_t* image, std::uint32_t size,
                        std::uint32_t crc) {
    if (console == Console::MD)
        return {check_md(image, size), std::nullopt};
    return {check_sms(image, size), check_sms_catalog(image, size, crc)};
}

DumpWitness witness_of(const ImageChecks& checks, const DatLookup& dat) {
    if (dat.match)
        return DumpWitness::Dat;
    // Must stay ahead of the two weaker tests: the catalogue match rests on a CRC-32 too, and
    // would otherwise vouch for an image that a DAT conflict speaks against.
    if (!dat.conflicts.empty())
        return DumpWitness::Nothing;
    if (checks.catalog && checks.catalog->matches)
        return DumpWitness::CatalogImageCrc;
    if (checks.checksum.result == ChecksumCheck::Matches)
        return DumpWitness::InternalChecksum;
    return DumpWitness::Nothing;
}

}  // namespace kestrel
