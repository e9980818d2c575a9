#pragma once
// The common ground of kestrel-cli's in-process tests: a temporary folder of the test's own,
// a command run as the program runs it with its standard output and error captured apart,
// and, for the commands that keep things there, a data folder of the test's own.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"
#include "tests/support/file_contents.h"

namespace kestrel::cli {

// A command line parsed as the program parses it: the status it ended with (none when a
// command is to run), the command, and what parsing printed.
struct Parsed {
    std::optional<int> status;
    CommandLine line;
    std::string out;
    std::string err;
};
Parsed parse(const std::vector<std::string>& arguments);

// The whole content of the file at `path`; empty when it cannot be read.
using kestrel::test::file_bytes;
// The CRC-32 of `bytes` (zlib's) as the commands print it: "0x" and eight digits.
std::string crc_text(const std::vector<std::uint8_t>& bytes);
// A DAT's <rom> element for `image` named `name`: its size, CRC-32 and SHA-1.
std::string rom_xml(const std::string& name, const std::vector<std::uint8_t>& image);

class CommandRig : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;

    // Moves the data folder (DATs, dump history, save vault) into the test's folder, as
    // "data", until the test ends. On Windows no variable moves it: the case is skipped there
    // rather than read and change the user's own.
    void use_own_data_folder();

    // A path in the test's folder.
    std::string path(const std::string& name) const { return (folder_ / name).string(); }
    // Writes `bytes` to `name` in the test's folder (making its folders) and returns its path.
    std::string write(const std::string& name, const std::vector<std::uint8_t>& bytes) const;

    // Parses `arguments` as the program would and runs the command.
    int run(const std::vector<std::string>& arguments);
    // Runs `line`; with `terminal`, standard input is a terminal where `answer` is typed.
    int run(const CommandLine& line, const std::string& answer = {}, bool terminal = false);

    std::filesystem::path folder_;
    std::ostringstream out_;
    std::ostringstream err_;

  private:
    bool moved_data_home_ = false;
    std::optional<std::string> old_data_home_;
};

// A CommandRig whose every case has a data folder of its own (use_own_data_folder()).
class OwnDataCommandRig : public CommandRig {
  protected:
    void SetUp() override;
};

}  // namespace kestrel::cli
