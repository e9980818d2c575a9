// The contact diagnosis of a 4 MiB MD image against a second read in which 1 % of the
// bytes differ (a dirty D3 contact), and the single-read checks alone. Target: well under
// 100 ms. A dump whose reads agree never runs it.

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "operations/diagnosis/contact_diagnosis.h"
#include "operations/diagnosis/single_read_check.h"

namespace {

constexpr std::uint32_t kSize = 4u << 20;

struct Reads {
    std::vector<std::uint8_t> first;
    std::vector<std::uint8_t> second;
};

const Reads& reads() {
    static const Reads made = [] {
        Reads r;
        std::mt19937 random(1);
        r.first.resize(kSize);
        for (auto& byte : r.first)
            byte = std::uint8_t(random());
        r.second = r.first;
        // 1 % of the bytes: odd bytes whose bit 3 reads 1 where it was 0.
        std::uint32_t changed = 0;
        while (changed < kSize / 100) {
            const std::uint32_t at = (random() % (kSize / 2)) * 2 + 1;
            if (r.second[at] & 0x08)
                continue;
            r.second[at] |= 0x08;
            ++changed;
        }
        return r;
    }();
    return made;
}

void BM_DiagnoseReads4MiB(benchmark::State& state) {
    const Reads& r = reads();
    for (auto _ : state) {
        const kestrel::Diagnosis diagnosis =
            kestrel::diagnose_reads(kestrel::Console::MD, r.second.data(), r.first.data(), kSize);
        benchmark::DoNotOptimize(diagnosis.suspects.data());
        if (diagnosis.suspects.empty() || diagnosis.suspects.front().line != "D3")
            state.SkipWithError("D3 not named");
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kSize);
}
BENCHMARK(BM_DiagnoseReads4MiB)->Unit(benchmark::kMillisecond);

void BM_SingleReadCheck4MiB(benchmark::State& state) {
    const Reads& r = reads();
    for (auto _ : state) {
        const auto suspects =
            kestrel::check_single_read(kestrel::Console::MD, r.first.data(), kSize);
        benchmark::DoNotOptimize(suspects.data());
    }
    state.SetBytesProcessed(std::int64_t(state.iterations()) * kSize);
}
BENCHMARK(BM_SingleReadCheck4MiB)->Unit(benchmark::kMillisecond);

}  // namespace
