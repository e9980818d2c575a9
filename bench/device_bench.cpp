// Figures of the device link: crc32 beside zlib's own, and reading a 5 MiB MD ROM in
// 128 KiB pieces from the simulated dumper through read_rom.

#include <benchmark/benchmark.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <memory>

#include "bench/dumper_on_platform.h"
#include "bench/random_bytes.h"
#include "bench/rom_piece_reads.h"
#include "device/checksums.h"
#include "device/device_link.h"
#include "device/platform.h"
#include "sim/sim_dumper.h"
#include "sim/sim_platform.h"

namespace {

using kestrel::bench::kRomSize;
using kestrel::bench::random_bytes;

void BM_Crc32Kestrel(benchmark::State& state) {
    const auto data = random_bytes(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            kestrel::crc32(data.data(), static_cast<std::uint32_t>(data.size())));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

void BM_Crc32Zlib(benchmark::State& state) {
    const auto data = random_bytes(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        benchmark::DoNotOptimize(::crc32(0L, data.data(), static_cast<uInt>(data.size())));
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}

// 8 KiB is the identify key window, 128 KiB a dump piece, 5 MiB a whole dumped file.
BENCHMARK(BM_Crc32Kestrel)->Arg(8 << 10)->Arg(128 << 10)->Arg(5 << 20);
BENCHMARK(BM_Crc32Zlib)->Arg(8 << 10)->Arg(128 << 10)->Arg(5 << 20);

void BM_ReadRom5MiBIn128KiBPieces(benchmark::State& state) {
    std::array<std::uint8_t, 16> firmware_id{'B', 'E', 'N', 'C', 'H'};
    kestrel::sim::SimDumper dumper(kestrel::sim::Console::MD, random_bytes(kRomSize), "BENCH",
                                   firmware_id);
    kestrel::sim::SimPlatform drives;
    drives.attach('E', &dumper);
    const kestrel::bench::DumperOnPlatform drive(state, &drives, 'E');
    if (!drive.found())
        return;

    const kestrel::bench::AlignedImage image = kestrel::bench::make_aligned_image();
    kestrel::bench::time_piece_reads(state, image.get());
    // A figure for a wrong read would be worthless: the image must be the ROM.
    if (!std::equal(dumper.rom().begin(), dumper.rom().end(), image.get())) {
        state.SkipWithError("the image differs from the ROM");
    }
}

BENCHMARK(BM_ReadRom5MiBIn128KiBPieces)->Unit(benchmark::kMillisecond);

}  // namespace
