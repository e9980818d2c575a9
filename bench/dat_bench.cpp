// Loading DAT files of 10,000 entries, in each format, and looking dumps up in them.
// The files are written once into a temporary folder, in the shape the download sites
// use: one game per ROM with its name, size, CRC-32, MD5, SHA-1 and serial, as No-Intro's
// Mega Drive DAT gives them.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "catalog/dat_library.h"
#include "catalog/dat_serials.h"

namespace {

constexpr int kEntries = 10000;

struct Rom {
    std::string game;
    std::uint64_t size;
    std::uint32_t crc;
    std::string md5, sha1;
    std::string serial;
};

std::string hex(std::mt19937_64& random, int digits) {
    static const char kDigits[] = "0123456789abcdef";
    std::string text;
    for (int i = 0; i < digits; ++i) {
        text += kDigits[random() % 16];
    }
    return text;
}

const std::vector<Rom>& roms() {
    static const std::vector<Rom> list = [] {
        std::mt19937_64 random(42);
        std::vector<Rom> made;
        for (int i = 0; i < kEntries; ++i) {
            const auto crc = static_cast<std::uint32_t>(random());
            made.push_back(
                Rom{"Game " + std::to_string(i) + " (World) (Rev " + std::to_string(i % 3) + ")",
                    (128u << 10) << (i % 6), crc, hex(random, 32), hex(random, 40),
                    "T-" + std::to_string(10000 + i) + "-00"});
        }
        return made;
    }();
    return list;
}

char hex_digit(std::uint32_t value) {
    return "0123456789abcdef"[value & 15];
}

std::string crc_text(std::uint32_t crc) {
    std::string text(8, '0');
    for (int i = 7; i >= 0; --i, crc >>= 4) {
        text[static_cast<std::size_t>(i)] = hex_digit(crc);
    }
    return text;
}

std::string xml_dat() {
    std::string text =
        "<?xml version=\"1.0\"?>\n<datafile>\n\t<header>\n\t\t<name>Sega - Mega Drive - "
        "Genesis</name>\n\t\t<version>20240101</version>\n\t</header>\n";
    for (const Rom& rom : roms()) {
        text += "\t<game name=\"" + rom.game + "\">\n\t\t<description>" + rom.game +
                "</description>\n\t\t<rom name=\"" + rom.game + ".md\" size=\"" +
                std::to_string(rom.size) + "\" crc=\"" + crc_text(rom.crc) + "\" md5=\"" + rom.md5 +
                "\" sha1=\"" + rom.sha1 + "\" serial=\"" + rom.serial + "\"/>\n\t</game>\n";
    }
    return text + "</datafile>\n";
}

std::string text_dat() {
    std::string text =
        "clrmamepro (\n\tname \"Sega - Mega Drive - Genesis\"\n\tversion 20240101\n)\n\n";
    for (const Rom& rom : roms()) {
        text += "game (\n\tname \"" + rom.game + "\"\n\tdescription \"" + rom.game +
                "\"\n\tserial \"" + rom.serial + "\"\n\trom ( name \"" + rom.game + ".md\" size " +
                std::to_string(rom.size) + " crc " + crc_text(rom.crc) + " md5 " + rom.md5 +
                " sha1 " + rom.sha1 + " )\n)\n\n";
    }
    return text;
}

// The two DATs, written on first use and removed at exit.
struct DatFiles {
    std::filesystem::path folder, xml, text;
    DatFiles() {
        folder = std::filesystem::temp_directory_path() /
                 ("kestrel-dat-bench-" + std::to_string(std::random_device()()));
        std::filesystem::create_directories(folder);
        xml = folder / "md.xml";
        text = folder / "md.dat";
        std::ofstream(xml, std::ios::binary) << xml_dat();
        std::ofstream(text, std::ios::binary) << text_dat();
    }
    ~DatFiles() {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

const DatFiles& files() {
    static const DatFiles made;
    return made;
}

void load(benchmark::State& state, const std::filesystem::path& path) {
    kestrel::DatLibrary library;
    for (auto _ : state) {
        library.load({}, {path});
        if (library.dats().size() != 1 || library.dats()[0].entries.size() != kEntries) {
            state.SkipWithError("the DAT did not load whole");
            return;
        }
    }
    const auto bytes = static_cast<std::int64_t>(std::filesystem::file_size(path));
    state.SetBytesProcessed(state.iterations() * bytes);
    state.counters["file_KiB"] = static_cast<double>(bytes) / 1024;
}

void BM_LoadXmlDat10000(benchmark::State& state) {
    load(state, files().xml);
}
BENCHMARK(BM_LoadXmlDat10000)->Unit(benchmark::kMillisecond);

void BM_LoadTextDat10000(benchmark::State& state) {
    load(state, files().text);
}
BENCHMARK(BM_LoadTextDat10000)->Unit(benchmark::kMillisecond);

// One lookup of each known dump in turn, in a library holding both files (20,000 entries).
void BM_FindInTwoDats(benchmark::State& state) {
    kestrel::DatLibrary library;
    library.load(files().folder);
    std::size_t next = 0;
    for (auto _ : state) {
        const Rom& rom = roms()[next];
        next = (next + 1) % roms().size();
        kestrel::ImageHashes hashes;
        hashes.crc32 = rom.crc;
        hashes.md5 = rom.md5;
        hashes.sha1 = rom.sha1;
        auto match = library.lookup(kestrel::Console::MD, rom.size, hashes).match;
        if (!match) {
            state.SkipWithError("a known dump was not found");
            return;
        }
        benchmark::DoNotOptimize(match);
    }
}
BENCHMARK(BM_FindInTwoDats);

// One serial lookup of each known header serial in turn ("T-10042 -00", as the header writes
// it), in a library holding both files: what Info adds for a cartridge the catalogue lacks.
void BM_FindSerialInTwoDats(benchmark::State& state) {
    kestrel::DatLibrary library;
    library.load(files().folder);
    std::vector<std::string> header_serials;
    for (const Rom& rom : roms())
        header_serials.push_back(rom.serial.substr(0, rom.serial.size() - 3) + " -00");
    std::size_t next = 0;
    for (auto _ : state) {
        auto lookup = kestrel::look_up_md_serial(library, header_serials[next]);
        next = (next + 1) % header_serials.size();
        if (!lookup || lookup->result != kestrel::DatSerialLookup::Result::Found) {
            state.SkipWithError("a known serial was not found");
            return;
        }
        benchmark::DoNotOptimize(lookup);
    }
}
BENCHMARK(BM_FindSerialInTwoDats);

}  // namespace
