// The Mega Drive header: every field from a header built in the test, and the ways a dirty,
// blank or foreign header must read as no header or as no field.

#include "cartridge/md_header.h"

#include <gtest/gtest.h>

#include <string>

#include "cartridge/md_text.h"
#include "tests/cartridge/header_fixtures.h"

namespace kestrel {
namespace {

using test::md_image;
using test::put_be32;
using test::put_text;

std::optional<MdHeader> parse(const std::vector<std::uint8_t>& image) {
    return parse_md_header(image.data(), image.size());
}

TEST(MdHeaderTest, ReadsEveryField) {
    std::vector<std::uint8_t> image = md_image(0x20000);
    put_text(image, 0x180, "GM 00001009-00", 14);
    test::put_be16(image, 0x18E, 0xBEEF);
    put_text(image, 0x190, "J6", 16);
    const auto header = parse(image);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->system_name, "SEGA MEGA DRIVE");
    EXPECT_EQ(header->copyright, "(C)KSTL 1994.MAR");
    EXPECT_EQ(header->year, 1994);
    EXPECT_EQ(header->domestic_title, "KESTREL TEST CARTRIDGE");
    EXPECT_EQ(header->overseas_title, "KESTREL TEST CARTRIDGE");
    EXPECT_EQ(header->serial, "GM 00001009-00");
    EXPECT_EQ(header->checksum, 0xBEEF);
    EXPECT_EQ(header->io_support, "J6");
    EXPECT_EQ(header->rom_start, 0u);
    EXPECT_EQ(header->rom_end, 0x1FFFFu);
    EXPECT_EQ(header->rom_size, 0x20000u);
    EXPECT_FALSE(header->save_memory);
    EXPECT_EQ(header->region_text, "JUE");
}

TEST(MdHeaderTest, SystemNameMustBeginWithSega) {
    struct Case {
        std::string name;
        char pad;
        bool valid;
    } cases[] = {
        {"SEGA MEGA DRIVE", ' ', true},
        {"SEGA GENESIS", ' ', true},
        {"SEGA", '\0', true},
        {"  SEGA GENESIS", ' ', true},
        {"SEG", ' ', false},
        {"sega mega drive", ' ', false},
        {"SAGE MEGA DRIVE", ' ', false},
        {"", '\xFF', false},
        {"", '\0', false},
        {"KESTREL DEMO", ' ', false},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> image = md_image(0x400);
        put_text(image, 0x100, c.name, 16, c.pad);
        EXPECT_EQ(parse(image).has_value(), c.valid) << '"' << c.name << '"';
    }
}

TEST(MdHeaderTest, TooShortOrMissingImageHasNoHeader) {
    const std::vector<std::uint8_t> image = md_image(0x400);
    EXPECT_TRUE(parse_md_header(image.data(), 0x200));
    EXPECT_FALSE(parse_md_header(image.data(), 0x1FF));
    EXPECT_FALSE(parse_md_header(image.data(), 0));
    EXPECT_FALSE(parse_md_header(nullptr, 0x400));
}

TEST(MdHeaderTest, YearFromTheCopyrightLine) {
    struct Case {
        std::string copyright;
        std::optional<int> year;
    } cases[] = {
        {"(C)SEGA 1991.APR", 1991}, {"(C)T-12 1993.NOV", 1993}, {"(C)KSTL 2024/JAN", 2024},
        {"(C)SEGA 199X.APR", {}},   {"(C)1234 NONE", {}},       {"", {}},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> image = md_image(0x400);
        put_text(image, 0x110, c.copyright, 16);
        EXPECT_EQ(parse(image)->year, c.year) << c.copyright;
    }
}

TEST(MdHeaderTest, ShiftJisTitleKeepsItsBytesAndReadsAsUtf8) {
    // "ケストレル" in Shift-JIS, then full-width "１" and a yen-free backslash.
    const std::string domestic = "\x83\x50\x83\x58\x83\x67\x83\x8C\x83\x8B\x82\x50\\";
    std::vector<std::uint8_t> image = md_image(0x400);
    put_text(image, 0x120, domestic, 48);
    const auto header = parse(image);
    ASSERT_TRUE(header);
    EXPECT_EQ(header->domestic_title, domestic);
    EXPECT_FALSE(md_text_is_ascii(header->domestic_title));
    EXPECT_EQ(md_text_to_utf8(header->domestic_title),
              std::string("\u30B1\u30B9\u30C8\u30EC\u30EB\uFF11\\"));
    EXPECT_TRUE(md_text_is_ascii(header->overseas_title));
    EXPECT_EQ(md_text_to_utf8(header->overseas_title), "KESTREL TEST CARTRIDGE");
    // A lead byte followed by a byte no Shift-JIS character continues with.
    EXPECT_FALSE(md_text_to_utf8("AB\x81\x7F"));
}

TEST(MdHeaderTest, SaveMemoryField) {
    struct Case {
        const char* what;
        std::string tag;
        std::uint8_t type;
        std::uint8_t marker;
        std::uint32_t start;
        std::uint32_t end;
        std::optional<MdSaveKind> kind;  // none: no save memory
        MdSaveLanes lanes;
        bool battery;
        std::uint32_t bytes;
    } cases[] = {
        {"odd, battery", "RA", 0xF8, 0x20, 0x200001, 0x203FFF, MdSaveKind::Sram, MdSaveLanes::Odd,
         true, 0x2000},
        {"even, battery", "RA", 0xF0, 0x20, 0x200000, 0x20FFFE, MdSaveKind::Sram, MdSaveLanes::Even,
         true, 0x8000},
        {"both, battery", "RA", 0xE0, 0x20, 0x200000, 0x203FFF, MdSaveKind::Sram, MdSaveLanes::Both,
         true, 0x4000},
        {"odd, no battery", "RA", 0xB8, 0x20, 0x200001, 0x20FFFF, MdSaveKind::Sram,
         MdSaveLanes::Odd, false, 0x8000},
        {"EEPROM, 0x40 after the type", "RA", 0xE8, 0x40, 0x200001, 0x200001, MdSaveKind::Eeprom,
         MdSaveLanes::Both, true, 1},
        {"EEPROM, type 0x40", "RA", 0x40, 0x20, 0x200001, 0x200001, MdSaveKind::Eeprom,
         MdSaveLanes::Both, true, 1},
        {"no tag", "  ", 0xF8, 0x20, 0x200001, 0x203FFF, {}, {}, false, 0},
        {"other marker", "RA", 0xF8, 0x00, 0x200001, 0x203FFF, {}, {}, false, 0},
        {"type without its fixed bits", "RA", 0x18, 0x20, 0x200001, 0x203FFF, {}, {}, false, 0},
        {"lanes 01", "RA", 0xE8, 0x20, 0x200001, 0x203FFF, {}, {}, false, 0},
        {"end before start", "RA", 0xF8, 0x20, 0x203FFF, 0x200001, {}, {}, false, 0},
        {"end beyond the address space", "RA", 0xF8, 0x20, 0x200001, 0x01000000, {}, {}, false, 0},
        {"blank", "\xFF\xFF", 0xFF, 0xFF, 0xFFFFFFFF, 0xFFFFFFFF, {}, {}, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> image = md_image(0x400);
        put_text(image, 0x1B0, c.tag, 2);
        image[0x1B2] = c.type;
        image[0x1B3] = c.marker;
        put_be32(image, 0x1B4, c.start);
        put_be32(image, 0x1B8, c.end);
        const auto save = parse(image)->save_memory;
        ASSERT_EQ(save.has_value(), c.kind.has_value());
        if (save) {
            EXPECT_EQ(save->kind, *c.kind);
            EXPECT_EQ(save->lanes, c.lanes);
            EXPECT_EQ(save->battery_backed, c.battery);
            EXPECT_EQ(save->start, c.start);
            EXPECT_EQ(save->end, c.end);
            EXPECT_EQ(save->bytes(), c.bytes);
        }
    }
}

TEST(MdHeaderTest, SerialsOfRealCartridgesAreWellFormedAndFlippedBitsAreNot) {
    for (const char* serial : {"GM 00001009-00", "GM MK-1079 -00", "GM T-50016 -00",
                               "GM G-4060  -00", "AI 00001234-00", "GM 00000000-00", ""})
        EXPECT_TRUE(md_serial_well_formed(serial)) << serial;
    // D3 set turns the digits 2 to 7 into ":;<=>?"; a control byte is no character either.
    for (const char* serial :
         {"GM 000540;5-01", "GM 0000<009-00", "GM 00001009=00", "GM 00001009-0?",
          "GM\x01"
          "00001009-00",
          "GM 00001009:00"})
        EXPECT_FALSE(md_serial_well_formed(serial)) << serial;
}

// Past 4 MiB the banks are switched at 0xA130F3..; over 2 MiB, save memory in the ROM's
// range is switched at 0xA130F1.
TEST(MdHeaderTest, WhatTheDumperDoesNotReach) {
    const auto reach = [](std::uint32_t rom_size, std::optional<std::uint32_t> save_start) {
        MdHeader header;
        header.rom_end = rom_size - 1;
        header.rom_size = rom_size;
        if (save_start) {
            MdSaveMemory save;
            save.start = *save_start;
            save.end = *save_start + 0x3FFF;
            header.save_memory = save;
        }
        return md_unreachable(header);
    };
    EXPECT_EQ(reach(4 << 20, std::nullopt), std::nullopt);
    EXPECT_EQ(reach(5 << 20, std::nullopt), MdUnreachable::RomPast4MiB);
    EXPECT_EQ(reach(5 << 20, 0x200001), MdUnreachable::RomPast4MiB);
    EXPECT_EQ(reach(3 << 20, 0x200001), MdUnreachable::SaveSharesRom);
    EXPECT_EQ(reach(2 << 20, 0x200001), std::nullopt);  // save memory past the ROM
    EXPECT_EQ(reach(3 << 20, 0x300001), std::nullopt);
}

TEST(MdHeaderTest, RegionLettersOrDigit) {
    struct Case {
        std::string field;
        bool japan;
        bool americas;
        bool europe;
    } cases[] = {
        {"JUE", true, true, true},   {"J", true, false, false},  {"U", false, true, false},
        {"E", false, false, true},   {"EU", false, true, true},  {" J", true, false, false},
        {"1", true, false, false},   {"4", false, true, false},  {"8", false, false, true},
        {"5", true, true, false},    {"A", false, false, true},  {"F", true, true, true},
        {"D", true, true, true},     {"2", false, false, false}, {"f", false, false, false},
        {"4X", false, false, false}, {"Z", false, false, false}, {"", false, false, false},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> image = md_image(0x400);
        put_text(image, 0x1F0, c.field, 16);
        const MdRegions regions = parse(image)->regions;
        EXPECT_EQ(regions.japan, c.japan) << '"' << c.field << '"';
        EXPECT_EQ(regions.americas, c.americas) << '"' << c.field << '"';
        EXPECT_EQ(regions.europe, c.europe) << '"' << c.field << '"';
    }
}

TEST(MdHeaderTest, RomSizeOnlyWithinTheAddressSpace) {
    struct Case {
        std::uint32_t start;
        std::uint32_t end;
        std::optional<std::uint32_t> size;
    } cases[] = {
        {0, 0x0FFFFF, 0x100000},  {0, 0x2FFFFF, 0x300000},
        {0, 0xFFFFFF, 0x1000000}, {0, 0, 1},
        {0, 0x1000000, {}},       {0, 0xFFFFFFFF, {}},
        {0x200000, 0x1FFFFF, {}}, {0x200000, 0x3FFFFF, 0x400000},
    };
    for (const Case& c : cases) {
        std::vector<std::uint8_t> image = md_image(0x400);
        put_be32(image, 0x1A0, c.start);
        put_be32(image, 0x1A4, c.end);
        EXPECT_EQ(parse(image)->rom_size, c.size) << std::hex << c.start << ".." << c.end;
    }
}

TEST(MdHeaderTest, SegaFollowedByBlankBytesHasNoFields) {
    std::vector<std::uint8_t> image(0x400, 0xFF);
    put_text(image, 0x100, "SEGA", 16, '\xFF');
    const auto header = parse(image);
    ASSERT_TRUE(header);
    EXPECT_FALSE(header->rom_size);
    EXPECT_FALSE(header->save_memory);
    EXPECT_FALSE(header->year);
    EXPECT_FALSE(header->regions.japan || header->regions.americas || header->regions.europe);
}

}  // namespace
}  // namespace kestrel
