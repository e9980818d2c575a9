/*
 * Holds the fixed facts about each mapper and decodes the Codemasters header. In the three lookups
 * Sega breaks out of the switch to the return after it, so an enumerator added without its own
 * case would also be answered as Sega.
 */
#include "cartridge/sms_mapper.h"

#include "cartridge/byte_fields.h"

namespace kestrel {

const char* sms_mapper_name(SmsMapper mapper) {
    switch (mapper) {
        case SmsMapper::Codemasters:
            return "Codemasters";
        case SmsMapper::Korean:
            return "Korean";
        case SmsMapper::Msx:
            return "MSX (8 KiB pages)";
        case SmsMapper::Sega:
            break;
    }
    return "Sega";
}

const char* sms_mapper_word(SmsMapper mapper) {
    switch (mapper) {
        case SmsMapper::Codemasters:
            return "codemasters";
        case SmsMapper::Korean:
            return "korean";
        case SmsMapper::Msx:
            return "msx";
        case SmsMapper::Sega:
            break;
    }
    return "sega";
}

SmsBankPaging sms_bank_paging(SmsMapper mapper) {
    switch (mapper) {
        case SmsMapper::Codemasters:
            return {0x8000, 0x8000, 0};
        case SmsMapper::Korean:
            return {0xA000, 0x8000, 0};
        case SmsMapper::Msx:
            // Bank 3 is thus page 6 written to 0x0000 and page 7 written to 0x0001.
            return {0x0000, 0x8000, 0x0001};
        case SmsMapper::Sega:
            break;
    }
    return {0xFFFF, 0x4000, 0};
}

// The caller must supply 16 readable bytes, as there is no length to check.
std::optional<CodemastersHeader> parse_codemasters_header(const std::uint8_t* bytes) {
    for (std::uint32_t index = 10; index < kCodemastersHeaderBytes; ++index) {
        if (bytes[index] != 0)
            return std::nullopt;
    }
    CodemastersHeader header;
    header.banks = bytes[0];
    header.day = bytes[1];
    header.month = bytes[2];
    header.year = bytes[3];
    header.hour = bytes[4];
    header.minute = bytes[5];
    header.checksum = cartridge_bytes::le16(bytes + 6);
    const std::uint32_t inverse = cartridge_bytes::le16(bytes + 8);
    // The sum is formed in 32 bits, so it can reach 0x10000 without wrapping: 0x1234 + 0xEDCC
    // passes. A checksum of 0 never does, because its inverse would not fit 16 bits.
    if (header.banks == 0 || header.checksum + inverse != 0x10000)
        return std::nullopt;
    return header;
}

}  // namespace kestrel
