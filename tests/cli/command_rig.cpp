/*
 * Parses command lines and runs commands inside the test process, collecting output and error text
 * in string streams. Each test gets a randomly numbered folder under the system's temporary
 * directory, and TearDown deletes it with whatever the test left there. A data folder moved
 * through XDG_DATA_HOME sits inside that folder, and the variable is put back before the deletion.
 * The CRC and DAT helpers compute values that tests compare with reports or feed to the commands.
 */
#include "tests/cli/command_rig.h"

#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

#include "cli/commands/commands.h"
#include "cli/output/report_values.h"
#include "device/image_hashes.h"

namespace kestrel::cli {

Parsed parse(const std::vector<std::string>& arguments) {
    Parsed parsed;
    std::ostringstream out, err;
    parsed.status = parse_command_line(arguments, parsed.line, out, err);
    parsed.out = out.str();
    parsed.err = err.str();
    return parsed;
}

std::string crc_text(const std::vector<std::uint8_t>& bytes) {
    return hex32(
        static_cast<std::uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size()))));
}

std::string rom_xml(const std::string& name, const std::vector<std::uint8_t>& image) {
    const ImageHashes hashes = hash_image(image.data(), image.size());
    // Eight hexadecimal digits and the terminating null.
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", static_cast<unsigned>(hashes.crc32));
    return "<rom name=\"" + name + "\" size=\"" + std::to_string(image.size()) + "\" crc=\"" + crc +
           "\" sha1=\"" + hashes.sha1 + "\"/>";
}

void CommandRig::SetUp() {
    std::random_device random;
    folder_ = std::filesystem::temp_directory_path() / ("kestrel-cli-" + std::to_string(random()));
    std::filesystem::create_directory(folder_);
}

void CommandRig::TearDown() {
#ifndef _WIN32
    if (moved_data_home_ && old_data_home_)
        setenv("XDG_DATA_HOME", old_data_home_->c_str(), 1);
    else if (moved_data_home_)
        unsetenv("XDG_DATA_HOME");
#endif
    std::error_code error;
    // With an error_code argument, a failed deletion is reported there instead of thrown out of
    // TearDown.
    std::filesystem::remove_all(folder_, error);
}

void CommandRig::use_own_data_folder() {
#ifdef _WIN32
    GTEST_SKIP() << "the data folder on Windows is the user's application data folder, which no "
                    "variable moves; these cases run on Linux";
#else
    const char* old = std::getenv("XDG_DATA_HOME");
    // Copied before setenv, which may invalidate the pointer from getenv. An unset variable is
    // kept as nullopt, so TearDown removes it instead of leaving it set to empty text.
    old_data_home_ = old ? std::optional<std::string>(old) : std::nullopt;
    moved_data_home_ = true;
    setenv("XDG_DATA_HOME", path("data").c_str(), 1);
#endif
}

void OwnDataCommandRig::SetUp() {
    CommandRig::SetUp();
    // Comes second because the new data path is built from folder_, which the base SetUp fills in.
    use_own_data_folder();
}

std::string CommandRig::write(const std::string& name,
                              const std::vector<std::uint8_t>& bytes) const {
    const std::filesystem::path file = folder_ / name;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return file.string();
}

int CommandRig::run(const std::vector<std::string>& arguments) {
    // Emptied at the start of each run, so a test that runs several commands reads just the latest
    // one's output.
    out_.str("");
    err_.str("");
    CommandLine line;
    if (const std::optional<int> ended = parse_command_line(arguments, line, out_, err_))
        return *ended;
    const CommandIo io{out_, err_, line.json, false};
    return run_command(line, io);
}

int CommandRig::run(const CommandLine& line, const std::string& answer, bool terminal) {
    out_.str("");
    err_.str("");
    std::istringstream answers(answer);
    const CommandIo io{out_, err_, line.json, false, terminal ? &answers : nullptr};
    return run_command(line, io);
}

}  // namespace kestrel::cli
