#include <unistd.h>

#include "cli/system_console.h"

namespace kestrel::cli {

std::vector<std::string> utf8_arguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

bool is_terminal(std::FILE* stream) {
    return isatty(fileno(stream)) == 1;
}

// Terminals here take the bytes as they are; a UTF-8 locale shows them.
void use_utf8_console() {}

}  // namespace kestrel::cli
