// kestrel-sim: mounts the simulated dumper so that Kestrel, unchanged, finds it as a
// removable drive. See sim_usage() for the command line.

#include <cstdio>
#include <memory>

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
            return 2;
        case ParseResult::Action::Run:
            break;
    }
    SimOptions& options = parsed.options;

    std::unique_ptr<std::FILE, int (*)(std::FILE*)> log_file(nullptr, std::fclose);
    if (!options.log_commands_path.empty()) {
        log_file.reset(std::fopen(options.log_commands_path.c_str(), "a"));
        if (!log_file) {
            std::perror(("kestrel-sim: cannot open " + options.log_commands_path).c_str());
            return 2;
        }
    }
    CommandLog log(log_file.get());
    SimDumper dumper(options.console, std::move(options.rom), options.label, options.firmware_id);
    dumper.set_faults(options.faults);
    return serve_dumper(dumper, log, options);
}
