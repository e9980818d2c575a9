// Loading DAT files of 10,000 entries, in each format, and looking dumps up in them.
// The files (generated_dats.h) are written once into a temporary folder.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/generated_dats.h"
#include "catalog/dat_library.h"
#include "catalog/dat_serials.h"

namespace {

using kestrel::bench::GeneratedRom;

constexpr int kEntries = 10000;

const std::vector<GeneratedRom>& roms() {
    static const std::vector<GeneratedRom> list = kestrel::bench::generated_roms(kEntries);
    return list;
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
        std::ofstream(xml, std::ios::binary) << kestrel::bench::xml_dat(roms());
        std::ofstream(text, std::ios::binary) << kestrel::bench::text_dat(roms());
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
        const GeneratedRom& rom = roms()[next];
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
    for (const GeneratedRom& rom : roms())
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
