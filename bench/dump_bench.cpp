// kestrel-dump-bench: times one MD dump through the system's own platform, as the program
// makes it, and reports the process's memory. Run by dump_benchmark.sh against a mounted
// kestrel-sim; it prints "name value" lines for the script to read: the whole run in
// "seconds", and its phases: the search for the dumper ("find_seconds"; the job's includes
// its image buffer, which the reads time apart as "buffer_seconds"), the reads of the pieces
// ("read_seconds") and, for the job, the CRC and the save ("save_seconds").
//
//   kestrel-dump-bench job SIZE OUTPUT   the dump job itself: find, read, CRC, save
//   kestrel-dump-bench reads SIZE        the job's device-link calls alone: find, read

#include <sys/resource.h>

#include <QCoreApplication>
#include <QStringList>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "device/device_link.h"
#include "operations/dump_buffer.h"
#include "jobs/md_thread_dump.h"

namespace {

constexpr std::uint32_t kPieceSize = 131072;

using Clock = std::chrono::steady_clock;

// When a run's phases ended: the search, the image buffer (the job's own search takes it in),
// the reads of the pieces and the rest.
struct PhaseTimes {
    Clock::time_point start;
    Clock::time_point found;
    Clock::time_point allocated;
    Clock::time_point read;
    Clock::time_point end;
};

double seconds_between(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

long peak_rss_kib() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// The reads of an MD dump: the scan for the dumper, then every 128 KiB piece in order.
bool run_reads(std::uint32_t size, PhaseTimes* times) {
    if (!kestrel::find_device(static_cast<std::uint8_t>(kestrel::device_link.drive_letter))) {
        std::fprintf(stderr, "kestrel-dump-bench: no dumper found\n");
        return false;
    }
    times->found = Clock::now();
    kestrel::DumpBuffer image(size);
    times->allocated = Clock::now();
    for (std::uint32_t offset = 0; offset < size; offset += kPieceSize) {
        if (kestrel::read_rom(offset, image.data() + offset, kPieceSize) !=
            static_cast<int>(kPieceSize)) {
            std::fprintf(stderr, "kestrel-dump-bench: read failed at 0x%x\n", offset);
            return false;
        }
    }
    times->read = Clock::now();
    return true;
}

// The dump job, run to its end on its own thread. Its progress reports mark the phases.
bool run_job(std::uint32_t size, const char* output, PhaseTimes* times) {
    mdThreadDump job;
    job.file_name = QString::fromLocal8Bit(output);
    job.rom_size = static_cast<int>(size);
    int result = -1;
    QStringList lines;
    // Direct connections: the job's thread records its lines and result, nobody else runs.
    QObject::connect(&job, &mdThreadDump::error, [&result](int err) { result = err; });
    QObject::connect(&job, &mdThreadDump::log, [&lines](const QString& line) { lines << line; });
    // The first report comes before the first piece, one follows each piece, and the save
    // may report more.
    const std::uint32_t pieces = size / kPieceSize;
    std::uint32_t reports = 0;
    QObject::connect(&job, &mdThreadDump::set_progress, [times, pieces, &reports](int, int) {
        if (reports == 0) {
            times->found = times->allocated = Clock::now();
        } else if (reports == pieces) {
            times->read = Clock::now();
        }
        ++reports;
    });
    job.start();
    job.wait();
    if (result != 1) {
        std::fprintf(stderr, "kestrel-dump-bench: the dump failed:\n%s\n",
                     lines.join(QLatin1Char('\n')).toUtf8().constData());
    }
    return result == 1;
}

}  // namespace

int main(int argc, char** argv) {
    const bool job_mode = argc == 4 && std::strcmp(argv[1], "job") == 0;
    const bool reads_mode = argc == 3 && std::strcmp(argv[1], "reads") == 0;
    const unsigned long size = argc >= 3 ? std::strtoul(argv[2], nullptr, 0) : 0;
    if ((!job_mode && !reads_mode) || size == 0 || size % kPieceSize != 0) {
        std::fprintf(stderr,
                     "Usage: kestrel-dump-bench job SIZE OUTPUT | reads SIZE\n"
                     "SIZE is a whole number of 128 KiB pieces.\n");
        return 2;
    }
    QCoreApplication app(argc, argv);
    const long baseline = peak_rss_kib();

    PhaseTimes times;
    times.start = Clock::now();
    const bool ok = job_mode ? run_job(static_cast<std::uint32_t>(size), argv[3], &times)
                             : run_reads(static_cast<std::uint32_t>(size), &times);
    times.end = Clock::now();

    std::printf("seconds %.6f\n", seconds_between(times.start, times.end));
    if (ok) {
        std::printf("find_seconds %.6f\n", seconds_between(times.start, times.found));
        if (!job_mode) {
            std::printf("buffer_seconds %.6f\n", seconds_between(times.found, times.allocated));
        }
        std::printf("read_seconds %.6f\n", seconds_between(times.allocated, times.read));
        if (job_mode) {
            std::printf("save_seconds %.6f\n", seconds_between(times.read, times.end));
        }
    }
    std::printf("baseline_rss_kib %ld\n", baseline);
    std::printf("peak_rss_kib %ld\n", peak_rss_kib());
    return ok ? 0 : 1;
}
