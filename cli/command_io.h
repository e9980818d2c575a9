#pragma once
// Where a command's output goes: results on standard output, messages on standard error.
// With --json, standard output carries exactly one JSON object, on failure too.

#include <istream>
#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "device/file_error.h"

namespace kestrel::cli {

struct CommandIo {
    std::ostream& out;                // results
    std::ostream& err;                // messages, the progress bar
    bool json = false;                // results as one JSON object
    bool progress_bar = false;        // `err` is a terminal a person watches
    std::istream* answers = nullptr;  // a person's answers to questions; none off a terminal
    std::istream* input = nullptr;    // standard input, terminal or not: shelf's lines

    // Writes result lines (text mode).
    void print_lines(const std::vector<std::string>& lines) const;
    // Writes message lines on `err`, in either mode.
    void message(const std::vector<std::string>& lines) const;

    // Ends a command that did its work: prints `report` with its "status" in JSON mode.
    int succeed(nlohmann::json& report) const;
    // Ends a command that failed with `status`: the message goes into `report` as its
    // "error" in JSON mode, or to `err` as "kestrel-cli: message".
    int fail(nlohmann::json& report, int status, const std::string& message) const;
    // Likewise for a file that could not be read, written, made or renamed: the system's
    // reason follows the message, as "Cause: …" in text and as the report's "cause".
    int fail(nlohmann::json& report, int status, const std::string& message,
             const FileError& cause) const;
};

// The JSON text of `value` on one line. Text that is not valid UTF-8 (a drive label made
// of other bytes) is written with replacement characters rather than refused.
std::string json_text(const nlohmann::json& value);

}  // namespace kestrel::cli
