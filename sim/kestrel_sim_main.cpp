// kestrel-sim: mounts the simulated dumper so that Kestrel, unchanged, finds it as a
// removable drive. See sim_usage() for the command line.

#include <cstdio>
#include <memory>

#include "device/atomic_file.h"
#include "kestrel_version.h"
#include "sim/command_stream.h"
#include "sim/fuse_dumper_fs.h"
#include "sim/sim_dumper.h"
#include "sim/sim_options.h"

int main(int argc, char** argv) {
    using namespace kestrel::sim;
    ParseResult parsed = parse_sim_options(argc, argv);
    switch (parsed.action) {
        case ParseResult::Action::Help:
            std::fputs(sim_usage().c_str(), stdout);
            return 0;
        case ParseResult::Action::Version:
            std::puts("kestrel-sim " KESTREL_VERSION);
            return 0;
        case ParseResult::Action::Fail:
            std::fprintf(stderr, "kestrel-sim: %s\nTry \"kestrel-sim --help\".\n",
                         parsed.message.c_str());
            // Exit code 2 means nothing was mounted: a bad command line or a log that cannot be
            // opened. Failures from serving onwards give 1.
            return 2;
        case ParseResult::Action::Run:
            break;
    }
    SimOptions& options = parsed.options;

    // Declared before the CommandLog, which borrows the file without owning it, so it closes last.
    // Without a log path it stays null and fclose is not called.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> log_file(nullptr, std::fclose);
    if (!options.log_commands_path.empty()) {
        log_file.reset(std::fopen(options.log_commands_path.c_str(), "a"));
        if (!log_file) {
            std::perror(("kestrel-sim: cannot open " + options.log_commands_path).c_str());
            return 2;
        }
    }
    CommandLog log(log_file.get());
    // The ROM is moved out, so from here on its size must come from the dumper, not from options.
    SimDumper dumper(options.console, std::move(options.rom), options.label, options.firmware_id);
    dumper.set_faults(options.faults);
    dumper.set_mapper(options.mapper);
    // Contents shorter than the size are padded with 0xFF: 2 KiB given for 8 KiB of memory leaves
    // 6 KiB of 0xFF.
    if (options.save_memory.size != 0) {
        dumper.set_save_memory(options.save_memory, options.sram);
    }
    // Blocks until unmounted or stopped by a signal, so the save read afterwards holds the
    // client's last writes.
    int exit_code = serve_dumper(dumper, log, options);
    // The battery keeps the save: what the client wrote goes back into the file.
    if (!options.sram_path.empty()) {
        const std::vector<std::uint8_t> save = dumper.save_memory();
        kestrel::AtomicFile file;
        // The commit is reached only when both the open and the write succeeded.
        if (!file.open(options.sram_path) || !file.write(save.data(), save.size()) ||
            !file.commit()) {
            std::fprintf(stderr, "kestrel-sim: cannot write the save memory to %s\n",
                         options.sram_path.c_str());
            exit_code = 1;
        }
    }
    return exit_code;
}
