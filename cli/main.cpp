// kestrel-cli: the dumper from the command line, for scripts and terminals.

#include <cstdio>
#include <iostream>

#include "cli/command_io.h"
#include "cli/command_line.h"
#include "cli/commands/commands.h"
#include "cli/system_console.h"

int main(int argc, char** argv) {
    using namespace kestrel::cli;
    use_utf8_console();
    CommandLine line;
    if (const auto status =
            parse_command_line(utf8_arguments(argc, argv), line, std::cout, std::cerr)) {
        return *status;
    }
    const CommandIo io{std::cout,
                       std::cerr,
                       line.json,
                       is_terminal(stderr),
                       is_terminal(stdin) ? &std::cin : nullptr,
                       &std::cin};
    return run_command(line, io);
}
