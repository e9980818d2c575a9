// kestrel-dump-bench: times one MD dump through the system's own platform, as the program
// makes it, and reports the process's memory. Run by dump_benchmark.sh against a mounted
// kestrel-sim; it prints "name value" lines for the script to read: the whole run in
// "seconds" and its phases, taken from the dump's own events.
//
//   kestrel-dump-bench dump SIZE OUTPUT [--dat FILE] [--second-read always]
//       the dumping core's dump_rom, as the window and kestrel-cli run it: find the dumper,
//       read the pieces into the image and its temporary file, check the image, read it a
//       second time when asked or when nothing vouches for it, save (flush, rename, folder
//       sync). With --dat, the DAT file is loaded before the clock starts, as the program
//       loads its DATs once at start.
//   kestrel-dump-bench reads SIZE
//       the dump's device-link calls alone: find the dumper, image buffer, read the pieces.
//   kestrel-dump-bench hashes SIZE
//       the four hashes of SIZE bytes in memory: the CPU time of each on one core
//       ("crc_seconds", "md5_seconds", "sha1_seconds", "sha256_seconds", their sum
//       "hashes_cpu_seconds") and the wall clock of the dump's ImageHasher ("hash_seconds").
//   kestrel-dump-bench cpu PROGRAM [ARGUMENTS...]
//       runs PROGRAM and prints the CPU time it used, user and system ("cpu_seconds").
//
// Phases: "find_seconds" the search (for dump, also the image buffer and the temporary
// file), "buffer_seconds" the image buffer (reads), "read_seconds" the reads of the pieces
// (a dump writes and hashes them on threads of their own meanwhile),
// "second_read_seconds" the second read, "save_seconds" from the last piece to the saved
// image (the last writes, the rest of the hashing, the checks unless they run beside it, the
// flush, the rename and the folder sync). "witness" names what vouched for the dump.

#include <nettle/md5.h>
#include <nettle/sha1.h>
#include <nettle/sha2.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <variant>

#include "catalog/dat_library.h"
#include "device/checksums.h"
#include "device/device_link.h"
#include "device/image_hashes.h"
#include "operations/dump/dump.h"
#include "operations/dump_buffer.h"

namespace {

constexpr std::uint32_t kPieceSize = 131072;

using Clock = std::chrono::steady_clock;

// When a run's phases ended. A phase that did not happen keeps its start as its end.
struct PhaseTimes {
    Clock::time_point start;
    Clock::time_point found;
    Clock::time_point allocated;
    Clock::time_point read;
    Clock::time_point second_start;
    Clock::time_point second_read;
    Clock::time_point saved;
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
    times->read = times->second_start = times->second_read = times->saved = Clock::now();
    return true;
}

// One dump by the core. Its events mark the phases as they happen.
bool run_dump(const kestrel::DumpRequest& request, PhaseTimes* times, const char** witness) {
    const kestrel::DumpResult result =
        kestrel::dump_rom(request, [times, witness](const kestrel::Event& event) {
            const Clock::time_point now = Clock::now();
            if (std::holds_alternative<kestrel::DumpStarted>(event)) {
                times->found = times->allocated = times->read = now;
                times->second_start = times->second_read = now;
            } else if (const auto* piece = std::get_if<kestrel::PieceRead>(&event)) {
                (piece->second ? times->second_read : times->read) = now;
                if (!piece->second)
                    times->second_start = times->second_read = now;
            } else if (std::holds_alternative<kestrel::SecondReadStarted>(event)) {
                times->second_start = times->second_read = now;
            } else if (std::holds_alternative<kestrel::ImageSaved>(event)) {
                times->saved = now;
            } else if (const auto* vouched = std::get_if<kestrel::DumpVouched>(&event)) {
                *witness = kestrel::witness_name(vouched->witness);
            }
        });
    if (result.outcome != kestrel::DumpOutcome::Saved) {
        std::fprintf(stderr, "kestrel-dump-bench: the dump failed (outcome %d)\n",
                     static_cast<int>(result.outcome));
    }
    return result.outcome == kestrel::DumpOutcome::Saved;
}

// CPU time of the calling thread.
double thread_cpu_seconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

// CPU time of `hash` over the image in 128 KiB pieces, on this thread alone.
template <class Hash>
double cpu_of(const std::string& image, Hash hash) {
    const double start = thread_cpu_seconds();
    for (std::size_t offset = 0; offset < image.size(); offset += kPieceSize)
        hash(reinterpret_cast<const std::uint8_t*>(image.data()) + offset, kPieceSize);
    return thread_cpu_seconds() - start;
}

// The hashing of a dump, alone, on bytes already in memory: each of the four hashes on one
// core (CPU time), and the dump's ImageHasher with its two threads (wall clock).
int run_hashing(std::uint32_t size) {
    std::string image(size, '\0');
    for (std::uint32_t i = 0; i < size; ++i)
        image[i] = static_cast<char>(i * 2654435761u >> 24);
    std::uint32_t crc = 0;
    md5_ctx md5;
    sha1_ctx sha1;
    sha256_ctx sha256;
    md5_init(&md5);
    sha1_init(&sha1);
    sha256_init(&sha256);
    const double crc_seconds = cpu_of(image, [&](const std::uint8_t* data, std::size_t length) {
        crc = kestrel::crc32_update(crc, data, static_cast<std::uint32_t>(length));
    });
    const double md5_seconds = cpu_of(image, [&](const std::uint8_t* data, std::size_t length) {
        md5_update(&md5, length, data);
    });
    const double sha1_seconds = cpu_of(image, [&](const std::uint8_t* data, std::size_t length) {
        sha1_update(&sha1, length, data);
    });
    const double sha256_seconds = cpu_of(image, [&](const std::uint8_t* data, std::size_t length) {
        sha256_update(&sha256, length, data);
    });

    const Clock::time_point start = Clock::now();
    kestrel::ImageHasher hasher;
    for (std::uint32_t offset = 0; offset < size; offset += kPieceSize)
        hasher.update(image.data() + offset, kPieceSize);
    const kestrel::ImageHashes hashes = hasher.finish();
    const double hash_seconds = seconds_between(start, Clock::now());
    std::printf("crc_seconds %.6f\n", crc_seconds);
    std::printf("md5_seconds %.6f\n", md5_seconds);
    std::printf("sha1_seconds %.6f\n", sha1_seconds);
    std::printf("sha256_seconds %.6f\n", sha256_seconds);
    std::printf("hashes_cpu_seconds %.6f\n",
                crc_seconds + md5_seconds + sha1_seconds + sha256_seconds);
    std::printf("hash_seconds %.6f\n", hash_seconds);
    return hashes.crc32 == crc ? 0 : 1;
}

// Runs a program and reports the CPU time it used (user and system, with its children).
int run_timed_program(char** argv) {
    const pid_t child = fork();
    if (child < 0) {
        std::perror("kestrel-dump-bench: fork");
        return 1;
    }
    if (child == 0) {
        execvp(argv[0], argv);
        std::perror(("kestrel-dump-bench: " + std::string(argv[0])).c_str());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child) {
        std::perror("kestrel-dump-bench: wait4");
        return 1;
    }
    const auto seconds = [](const timeval& time) {
        return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_usec) * 1e-6;
    };
    std::printf("cpu_seconds %.6f\n", seconds(usage.ru_utime) + seconds(usage.ru_stime));
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

int usage() {
    std::fprintf(stderr,
                 "Usage: kestrel-dump-bench dump SIZE OUTPUT [--dat FILE] [--second-read always]\n"
                 "       kestrel-dump-bench reads SIZE\n"
                 "       kestrel-dump-bench hashes SIZE\n"
                 "       kestrel-dump-bench cpu PROGRAM [ARGUMENTS...]\n"
                 "SIZE is a whole number of 128 KiB pieces.\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3)
        return usage();
    if (std::strcmp(argv[1], "cpu") == 0)
        return run_timed_program(argv + 2);
    const bool dump_mode = std::strcmp(argv[1], "dump") == 0 && argc >= 4;
    const bool reads_mode = std::strcmp(argv[1], "reads") == 0 && argc == 3;
    const unsigned long size = std::strtoul(argv[2], nullptr, 0);
    if (std::strcmp(argv[1], "hashes") == 0 && argc == 3 && size != 0 && size % kPieceSize == 0)
        return run_hashing(static_cast<std::uint32_t>(size));
    if ((!dump_mode && !reads_mode) || size == 0 || size % kPieceSize != 0)
        return usage();

    kestrel::DumpRequest request;
    request.console = kestrel::Console::MD;
    request.rom_size = static_cast<std::uint32_t>(size);
    kestrel::DatLibrary dats;
    if (dump_mode) {
        request.path = argv[3];
        for (int i = 4; i < argc; i += 2) {
            if (i + 1 < argc && std::strcmp(argv[i], "--dat") == 0) {
                dats.load({}, {argv[i + 1]});
                if (dats.dats().size() != 1) {
                    std::fprintf(stderr, "kestrel-dump-bench: cannot load the DAT %s\n",
                                 argv[i + 1]);
                    return 1;
                }
                request.dats = &dats;
            } else if (i + 1 < argc && std::strcmp(argv[i], "--second-read") == 0 &&
                       std::strcmp(argv[i + 1], "always") == 0) {
                request.second_read = kestrel::SecondRead::Always;
            } else {
                return usage();
            }
        }
    }
    const long baseline = peak_rss_kib();

    PhaseTimes times;
    const char* witness = "none";
    times.start = Clock::now();
    const bool ok = dump_mode ? run_dump(request, &times, &witness)
                              : run_reads(static_cast<std::uint32_t>(size), &times);
    times.end = Clock::now();

    std::printf("seconds %.6f\n", seconds_between(times.start, times.end));
    if (ok) {
        std::printf("find_seconds %.6f\n", seconds_between(times.start, times.found));
        std::printf("buffer_seconds %.6f\n", seconds_between(times.found, times.allocated));
        std::printf("read_seconds %.6f\n", seconds_between(times.allocated, times.read));
        std::printf("second_read_seconds %.6f\n",
                    seconds_between(times.second_start, times.second_read));
        std::printf("save_seconds %.6f\n", seconds_between(times.second_read, times.saved));
        std::printf("witness %s\n", witness);
    }
    std::printf("baseline_rss_kib %ld\n", baseline);
    std::printf("peak_rss_kib %ld\n", peak_rss_kib());
    return ok ? 0 : 1;
}
