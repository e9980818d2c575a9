// How far the resident memory of a process grows at its peak while it loads one DAT of
// 100,000 entries (generated_dats.h), in each format, next to the file's size. Each load
// runs in a fresh process (this program run again with --load), so that nothing of the
// file's generation or of another load counts: the growth is the process's peak resident
// set after the load (VmHWM) less its resident set just before it (VmRSS). getrusage's
// peak would not do: it keeps the peak of the forked process from before the exec. Two loads a
// format: read_dat_file alone (the file read and parsed into entries), and DatLibrary::load (the
// same plus the indexes by CRC-32 and by serial).
//
// Usage: kestrel_dat_memory_bench [ENTRIES]   (Linux)

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <variant>

#include "bench/generated_dats.h"
#include "catalog/dat_file.h"
#include "catalog/dat_library.h"

namespace {

// A figure of /proc/self/status in KiB ("VmRSS", "VmHWM").
long status_kib(const std::string& name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(name + ":", 0) == 0) {
            return std::strtol(line.c_str() + name.size() + 1, nullptr, 10);
        }
    }
    return -1;
}

// In the fresh process: loads the file, prints "<growth KiB> <entries>".
int load(const std::string& how, const std::filesystem::path& path) {
    const long before = status_kib("VmRSS");
    std::size_t entries = 0;
    if (how == "read") {
        const kestrel::DatParseResult result = kestrel::read_dat_file(path);
        if (const auto* dat = std::get_if<kestrel::DatFile>(&result)) {
            entries = dat->entries.size();
        }
    } else {
        kestrel::DatLibrary library;
        library.load({}, {path});
        entries = library.dats().empty() ? 0 : library.dats()[0].entries.size();
    }
    std::printf("%ld %zu\n", status_kib("VmHWM") - before, entries);
    return 0;
}

// Runs this program again to load `path`; the growth in KiB, or -1.
long measure(const std::string& how, const std::filesystem::path& path, std::size_t expected) {
    int pipe_ends[2];
    if (pipe(pipe_ends) != 0) {
        return -1;
    }
    const pid_t child = fork();
    if (child == 0) {
        dup2(pipe_ends[1], STDOUT_FILENO);
        close(pipe_ends[0]);
        execl("/proc/self/exe", "kestrel_dat_memory_bench", "--load", how.c_str(), path.c_str(),
              static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipe_ends[1]);
    char reply[128] = {};
    const ssize_t got = read(pipe_ends[0], reply, sizeof reply - 1);
    close(pipe_ends[0]);
    int status = 0;
    waitpid(child, &status, 0);
    long growth = -1;
    std::size_t entries = 0;
    if (got <= 0 || std::sscanf(reply, "%ld %zu", &growth, &entries) != 2 || entries != expected) {
        std::fprintf(stderr, "the %s load of %s did not give %zu entries\n", how.c_str(),
                     path.c_str(), expected);
        return -1;
    }
    return growth;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--load") {
        return load(argv[2], argv[3]);
    }
    const int count = argc > 1 ? std::atoi(argv[1]) : 100000;
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() /
        ("kestrel-dat-memory-" + std::to_string(std::random_device()()));
    std::filesystem::create_directories(folder);
    {
        const auto roms = kestrel::bench::generated_roms(count);
        std::ofstream(folder / "md.xml", std::ios::binary) << kestrel::bench::xml_dat(roms);
        std::ofstream(folder / "md.dat", std::ios::binary) << kestrel::bench::text_dat(roms);
    }
    int failures = 0;
    std::printf("%-22s %10s %12s %7s\n", "load", "file KiB", "growth KiB", "ratio");
    for (const char* format : {"md.xml", "md.dat"}) {
        const std::filesystem::path path = folder / format;
        const double file_kib = static_cast<double>(std::filesystem::file_size(path)) / 1024;
        for (const char* how : {"read", "library"}) {
            const long growth = measure(how, path, static_cast<std::size_t>(count));
            failures += growth < 0;
            std::printf("%-6s %-15s %10.0f %12ld %7.2f\n", format,
                        how == std::string("read") ? "read_dat_file" : "DatLibrary::load", file_kib,
                        growth, static_cast<double>(growth) / file_kib);
        }
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
    return failures == 0 ? 0 : 1;
}
