#pragma once
// DAT files generated for the benchmarks, in the shape the download sites use: one game
// per ROM with its name, size, CRC-32, MD5, SHA-1 and serial, as No-Intro's Mega Drive
// DAT gives them, in both formats. The same count gives the same games every time.

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace kestrel::bench {

struct GeneratedRom {
    std::string game;
    std::uint64_t size;
    std::uint32_t crc;
    std::string md5, sha1;
    std::string serial;
};

inline std::string random_hex(std::mt19937_64& random, int digits) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < digits; ++i) {
        text += kDigits[random() % 16];
    }
    return text;
}

inline std::vector<GeneratedRom> generated_roms(int count) {
    std::mt19937_64 random(42);
    std::vector<GeneratedRom> made;
    made.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const auto crc = static_cast<std::uint32_t>(random());
        made.push_back(GeneratedRom{
            "Game " + std::to_string(i) + " (World) (Rev " + std::to_string(i % 3) + ")",
            (128u << 10) << (i % 6), crc, random_hex(random, 32), random_hex(random, 40),
            "T-" + std::to_string(10000 + i) + "-00"});
    }
    return made;
}

inline std::string crc_text(std::uint32_t crc) {
    std::string text(8, '0');
    for (int i = 7; i >= 0; --i, crc >>= 4) {
        text[static_cast<std::size_t>(i)] = "0123456789abcdef"[crc & 15];
    }
    return text;
}

inline std::string xml_dat(const std::vector<GeneratedRom>& roms) {
    std::string text =
        "<?xml version=\"1.0\"?>\n<datafile>\n\t<header>\n\t\t<name>Sega - Mega Drive - "
        "Genesis</name>\n\t\t<version>20240101</version>\n\t</header>\n";
    for (const GeneratedRom& rom : roms) {
        text += "\t<game name=\"" + rom.game + "\">\n\t\t<description>" + rom.game +
                "</description>\n\t\t<rom name=\"" + rom.game + ".md\" size=\"" +
                std::to_string(rom.size) + "\" crc=\"" + crc_text(rom.crc) + "\" md5=\"" + rom.md5 +
                "\" sha1=\"" + rom.sha1 + "\" serial=\"" + rom.serial + "\"/>\n\t</game>\n";
    }
    return text + "</datafile>\n";
}

inline std::string text_dat(const std::vector<GeneratedRom>& roms) {
    std::string text =
        "clrmamepro (\n\tname \"Sega - Mega Drive - Genesis\"\n\tversion 20240101\n)\n\n";
    for (const GeneratedRom& rom : roms) {
        text += "game (\n\tname \"" + rom.game + "\"\n\tdescription \"" + rom.game +
                "\"\n\tserial \"" + rom.serial + "\"\n\trom ( name \"" + rom.game + ".md\" size " +
                std::to_string(rom.size) + " crc " + crc_text(rom.crc) + " md5 " + rom.md5 +
                " sha1 " + rom.sha1 + " )\n)\n\n";
    }
    return text;
}

}  // namespace kestrel::bench
