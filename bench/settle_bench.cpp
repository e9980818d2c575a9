// kestrel_settle_bench: how often a dump of a cartridge with a dirty data line settles to
// the cartridge's exact image, and how many re-reads it takes. Each run is the dumping
// core's dump_rom on the simulated dumper (a 1 MiB MD cartridge with its header and
// checksum, D3 reading 1 with a probability per bus word), 20 dumps per rate. Prints one
// line per rate: dumps saved with the exact image, saved otherwise (never expected: the
// checksum or a DAT vouches for a saved image), settled but vouched for by nothing, never
// settled, and the re-reads and re-read pieces of the dumps that settled (mean and most).
//
//   kestrel_settle_bench [RATE...]    (default 0.0002 0.001 0.01)

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "device/platform.h"
#include "operations/dump/dump.h"
#include "sim/demo_cartridge.h"
#include "sim/sim_dumper.h"
#include "sim/sim_platform.h"

namespace {

constexpr std::size_t kRomSize = 1u << 20;
constexpr int kDumps = 20;

std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Tally {
    int exact = 0;
    int saved_wrong = 0;
    int unvouched = 0;
    int unsettled = 0;
    int other = 0;
    std::vector<std::uint32_t> rereads;
    std::vector<std::uint32_t> pieces;
};

double mean(const std::vector<std::uint32_t>& values) {
    double sum = 0;
    for (std::uint32_t value : values)
        sum += value;
    return values.empty() ? 0 : sum / double(values.size());
}

std::uint32_t most(const std::vector<std::uint32_t>& values) {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

Tally run_rate(double rate, const std::filesystem::path& folder) {
    using namespace kestrel;
    const std::vector<std::uint8_t> rom = sim::make_demo_cartridge(sim::Console::MD, kRomSize);
    sim::SimDumper dumper(sim::Console::MD, rom, "SETTLE", {});
    sim::SimPlatform platform;
    platform.attach('E', &dumper);
    set_platform(&platform);
    Tally tally;
    for (int run = 0; run < kDumps; ++run) {
        sim::SimFaults faults;
        faults.dirty_data_line = sim::DirtyLine{3, rate};
        dumper.set_faults(faults);
        // Each run's reads differ from the last run's: the fault is decided by the read's
        // number, counted from set_faults.
        for (int skip = 0; skip < run * 64; ++skip) {
            std::uint8_t byte;
            dumper.read_file(sim::SimDumper::kRomFile, 0, &byte, 1);
        }
        const std::filesystem::path path = folder / ("settle-" + std::to_string(run) + ".md");
        std::filesystem::remove(path);
        DumpRequest request;
        request.console = Console::MD;
        request.rom_size = std::uint32_t(kRomSize);
        request.path = path.string();
        const DumpResult result = dump_rom(request, [](const Event&) {});
        const bool settled = result.record && result.record->settled;
        if (settled) {
            tally.rereads.push_back(result.record->settle_rereads);
            tally.pieces.push_back(result.record->settle_pieces);
        }
        if (result.outcome == DumpOutcome::Saved)
            ++(file_bytes(path) == rom ? tally.exact : tally.saved_wrong);
        else if (result.outcome == DumpOutcome::Unstable)
            ++(settled ? tally.unvouched : tally.unsettled);
        else
            ++tally.other;
        std::filesystem::remove(path);
    }
    set_platform(nullptr);
    return tally;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<double> rates;
    for (int i = 1; i < argc; ++i)
        rates.push_back(std::atof(argv[i]));
    if (rates.empty())
        rates = {0.0002, 0.001, 0.01};
    const std::filesystem::path folder = std::filesystem::temp_directory_path();
    std::printf("%d dumps of a 1 MiB MD cartridge per rate, D3 reading 1 per bus word\n", kDumps);
    for (double rate : rates) {
        const Tally t = run_rate(rate, folder);
        std::printf(
            "rate %-7g exact %2d  saved-wrong %d  settled-unvouched %2d  unsettled %2d  "
            "other %d  re-reads mean %.0f most %u  pieces mean %.0f most %u\n",
            rate, t.exact, t.saved_wrong, t.unvouched, t.unsettled, t.other, mean(t.rereads),
            most(t.rereads), mean(t.pieces), most(t.pieces));
    }
    return 0;
}
