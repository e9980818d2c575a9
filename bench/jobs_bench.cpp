// Figures of the dump jobs: a whole run on its own thread against the simulated dumper,
// from finding the device to the saved file and its CRC line, for the largest MD and SMS
// images, with the memory a run holds beside the image size.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <fstream>

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <array>

#include "bench/random_bytes.h"
#include "device/device_link.h"
#include "device/platform.h"
#include "jobs/md_thread_dump.h"
#include "jobs/sms_thread_dump.h"
#include "sim/sim_dumper.h"
#include "sim/sim_platform.h"

namespace {

using kestrel::bench::random_bytes;

// Bytes of the process's memory resident now: the heap and the pages the image is mapped in.
std::size_t memory_in_use() {
    std::ifstream statm("/proc/self/statm");
    std::size_t total_pages = 0;
    std::size_t resident_pages = 0;
    statm >> total_pages >> resident_pages;
    return resident_pages * static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
}

// Runs the dump job of `Job` over a simulated `console` cartridge of rom_size bytes.
template <class Job>
void dump_run(benchmark::State& state, kestrel::sim::Console console, int rom_size) {
    const std::array<std::uint8_t, 16> firmware_id{'B', 'E', 'N', 'C', 'H'};
    kestrel::sim::SimDumper dumper(console, random_bytes(static_cast<std::size_t>(rom_size)),
                                   "BENCH", firmware_id);
    kestrel::sim::SimPlatform drives;
    drives.attach('E', &dumper);
    kestrel::device_link = kestrel::DeviceLink{};
    kestrel::set_platform(&drives);
    QTemporaryDir folder;
    Job job;
    job.file_name = folder.filePath("image.rom");
    job.rom_size = rom_size;
    int result = -1;
    QObject::connect(&job, &Job::error, [&result](int err) { result = err; });
    // Sampled on the job's thread at every progress report, while the image is held.
    std::size_t baseline = 0;
    std::atomic<std::size_t> peak{0};
    QObject::connect(
        &job, &Job::set_progress, &job, [&peak] { peak = std::max(peak.load(), memory_in_use()); },
        Qt::DirectConnection);

    for (auto _ : state) {
        baseline = memory_in_use();
        peak = baseline;
        job.start();
        job.wait();
    }

    state.SetBytesProcessed(state.iterations() * std::int64_t{rom_size});
    state.counters["image_MiB"] = rom_size / 1048576.0;
    state.counters["run_memory_MiB"] = static_cast<double>(peak - baseline) / 1048576.0;
    // A figure for a failed or wrong dump would be worthless.
    QFile saved(job.file_name);
    if (result != 1 || !saved.open(QIODevice::ReadOnly) ||
        saved.readAll() !=
            QByteArray(reinterpret_cast<const char*>(dumper.rom().data()), rom_size)) {
        state.SkipWithError("the dump failed or its file differs from the ROM");
    }
    kestrel::set_platform(nullptr);
}

void BM_MdDumpJob5MiB(benchmark::State& state) {
    dump_run<mdThreadDump>(state, kestrel::sim::Console::MD, 5 << 20);
}

void BM_SmsDumpJob1MiB(benchmark::State& state) {
    dump_run<smsThreadDump>(state, kestrel::sim::Console::SMS, 1 << 20);
}

// The work is on the job's thread, so wall time is the figure.
BENCHMARK(BM_MdDumpJob5MiB)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SmsDumpJob1MiB)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
