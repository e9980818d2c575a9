#pragma once
// The program's arguments and its console, the way each system hands them over
// (system_console_posix.cpp, system_console_win32.cpp).

#include <cstdio>
#include <string>
#include <vector>

namespace kestrel::cli {

// The command line's arguments after the program name, in UTF-8: on Windows taken from
// the wide command line, so that paths outside the ANSI code page survive.
std::vector<std::string> utf8_arguments(int argc, char** argv);

// Whether `stream` is a terminal a person watches, where a redrawn progress bar belongs.
bool is_terminal(std::FILE* stream);

// Makes the console show the program's UTF-8 output as UTF-8.
void use_utf8_console();

}  // namespace kestrel::cli
