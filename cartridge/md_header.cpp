#include "cartridge/md_header.h"

#include <cctype>
#include <string_view>

#include "cartridge/byte_fields.h"

namespace kestrel {
namespace {

using cartridge_bytes::be16;
using cartridge_bytes::be32;
using cartridge_bytes::trimmed_text;

constexpr std::size_t kHeaderEnd = 0x200;

std::optional<int> year_in(const std::string& copyright) {
    for (std::size_t i = 0; i + 4 <= copyright.size(); ++i) {
        bool digits = true;
        for (std::size_t k = i; k < i + 4; ++k) {
            digits = digits && std::isdigit(static_cast<unsigned char>(copyright[k]));
        }
        const std::string century = copyright.substr(i, 2);
        if (digits && (century == "19" || century == "20")) {
            return (copyright[i] - '0') * 1000 + (copyright[i + 1] - '0') * 100 +
                   (copyright[i + 2] - '0') * 10 + (copyright[i + 3] - '0');
        }
    }
    return std::nullopt;
}

std::optional<MdSaveMemory> save_memory_in(const std::uint8_t* header) {
    const std::uint8_t* field = header + 0xB0;
    if (field[0] != 'R' || field[1] != 'A') {
        return std::nullopt;
    }
    const std::uint8_t type = field[2];
    const std::uint8_t marker = field[3];
    MdSaveMemory save;
    if (marker == 0x40 || (type == 0x40 && marker == 0x20)) {
        save.kind = MdSaveKind::Eeprom;
    } else if (marker != 0x20 || (type & 0xA7) != 0xA0) {
        return std::nullopt;
    }
    save.battery_backed = (type & 0x40) != 0;
    switch ((type >> 3) & 0x3) {
        case 0b00:
            save.lanes = MdSaveLanes::Both;
            break;
        case 0b10:
            save.lanes = MdSaveLanes::Even;
            break;
        case 0b11:
            save.lanes = MdSaveLanes::Odd;
            break;
        default:
            // Not a lane choice; EEPROM type bytes (0xE8) carry it anyway.
            if (save.kind != MdSaveKind::Eeprom) {
                return std::nullopt;
            }
            save.lanes = MdSaveLanes::Both;
    }
    save.start = be32(field + 4);
    save.end = be32(field + 8);
    if (save.end < save.start || save.end >= kMdAddressSpace) {
        return std::nullopt;
    }
    return save;
}

MdRegions regions_in(const std::uint8_t* field) {
    MdRegions regions;
    bool letters = false;
    for (int i = 0; i < 3; ++i) {
        switch (field[i]) {
            case 'J':
                regions.japan = letters = true;
                break;
            case 'U':
                regions.americas = letters = true;
                break;
            case 'E':
                regions.europe = letters = true;
                break;
            default:
                break;
        }
    }
    if (letters) {
        return regions;
    }
    const char digit = static_cast<char>(field[0]);
    const bool rest_blank =
        (field[1] == ' ' || field[1] == 0) && (field[2] == ' ' || field[2] == 0);
    if (!rest_blank || !std::isxdigit(static_cast<unsigned char>(digit)) ||
        std::islower(static_cast<unsigned char>(digit))) {
        return regions;
    }
    const int bits = digit <= '9' ? digit - '0' : digit - 'A' + 10;
    regions.japan = (bits & 0x1) != 0;
    regions.americas = (bits & 0x4) != 0;
    regions.europe = (bits & 0x8) != 0;
    return regions;
}

}  // namespace

std::optional<MdUnreachable> md_unreachable(const MdHeader& header) {
    if (header.rom_size && *header.rom_size > kMdReachableRom)
        return MdUnreachable::RomPast4MiB;
    if (header.rom_size && *header.rom_size > kMdReachableRom / 2 && header.save_memory &&
        header.save_memory->start <= header.rom_end)
        return MdUnreachable::SaveSharesRom;
    return std::nullopt;
}

bool md_serial_well_formed(const std::string& serial) {
    for (const char c : serial) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && std::string_view(" -./_#").find(c) == std::string_view::npos)
            return false;
    }
    return true;
}

std::optional<MdHeader> parse_md_header(const std::uint8_t* image, std::size_t size) {
    if (image == nullptr || size < kHeaderEnd) {
        return std::nullopt;
    }
    const std::uint8_t* header = image + 0x100;
    MdHeader parsed;
    parsed.system_name = trimmed_text(header, 16);
    if (parsed.system_name.rfind("SEGA", 0) != 0) {
        return std::nullopt;
    }
    parsed.copyright = trimmed_text(header + 0x10, 16);
    parsed.year = year_in(parsed.copyright);
    parsed.domestic_title = trimmed_text(header + 0x20, 48);
    parsed.overseas_title = trimmed_text(header + 0x50, 48);
    parsed.serial = trimmed_text(header + 0x80, 14);
    parsed.checksum = be16(header + 0x8E);
    parsed.io_support = trimmed_text(header + 0x90, 16);
    parsed.rom_start = be32(header + 0xA0);
    parsed.rom_end = be32(header + 0xA4);
    if (parsed.rom_start <= parsed.rom_end && parsed.rom_end < kMdAddressSpace) {
        parsed.rom_size = parsed.rom_end + 1;
    }
    parsed.save_memory = save_memory_in(header);
    parsed.region_text = trimmed_text(header + 0xF0, 16);
    parsed.regions = regions_in(header + 0xF0);
    return parsed;
}

}  // namespace kestrel
