#pragma once
// The read loop of an MD dump, shared by the benchmarks that time it on different drives.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <new>

#include "device/device_link.h"

namespace kestrel::bench {

constexpr std::uint32_t kRomSize = 5u << 20;  // the largest MD ROM SIZE choice
constexpr std::uint32_t kPiece = 128u << 10;  // one dump read

// Frees a buffer made with the aligned operator new.
struct AlignedDelete {
    void operator()(std::uint8_t* p) const { ::operator delete (p, std::align_val_t{4096}); }
};
using AlignedImage = std::unique_ptr<std::uint8_t, AlignedDelete>;

// A page-aligned image of kRomSize bytes, as the dump jobs hand read_rom.
inline AlignedImage make_aligned_image() {
    return AlignedImage(
        static_cast<std::uint8_t*>(::operator new (kRomSize, std::align_val_t{4096})));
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
