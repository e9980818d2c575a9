#pragma once
// The read loop of an MD dump, shared by the benchmarks that time it on different drives.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>

#include "device/device_link.h"
#include "device/page_memory.h"

namespace kestrel::bench {

constexpr std::uint32_t kRomSize = 5u << 20;  // the largest MD ROM SIZE choice
constexpr std::uint32_t kPiece = 128u << 10;  // one dump read

// Gives back an image made by make_aligned_image.
struct ReleaseImage {
    void operator()(std::uint8_t* image) const { release_pages(image, kRomSize); }
};
using AlignedImage = std::unique_ptr<std::uint8_t, ReleaseImage>;

// A page-aligned image of kRomSize bytes in the memory the dump jobs hand read_rom.
inline AlignedImage make_aligned_image() {
    return AlignedImage(static_cast<std::uint8_t*>(allocate_zeroed_pages(kRomSize)));
}

// Times reading kRomSize bytes from the found drive's "DUMP.ROM" in kPiece reads into
// image, as an MD dump does; a short piece ends the benchmark with an error.
inline void time_piece_reads(benchmark::State& state, std::uint8_t* image) {
    for (auto _ : state) {
        bool whole = true;
        for (std::uint32_t offset = 0; whole && offset < kRomSize; offset += kPiece) {
            whole = read_rom(offset, image + offset, kPiece) == static_cast<int>(kPiece);
        }
        if (!whole) {
            state.SkipWithError("a piece came back short");
            break;
        }
        benchmark::DoNotOptimize(image);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * std::int64_t{kRomSize});
}

}  // namespace kestrel::bench
