#pragma once
// Test fixture: kestrel-cli run as a child process, its standard output and error kept
// apart, so that a test sees exactly what a script or a person would.

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

#include "tests/support/file_contents.h"

namespace kestrel::e2e {
class SimMount;
}

namespace kestrel::cli::test {

// How a run ended and what it printed.
struct CliResult {
    int status = -1;      // the exit status; 128 + the signal when a signal ended it
    bool exited = false;  // ended by exit rather than by a signal
    std::string out;
    std::string err;
};

// One kestrel-cli run, started at construction.
class CliProcess {
  public:
    // Runs kestrel-cli with `arguments`. With `terminal_errors` its standard error is a
    // pseudo-terminal, as when a person watches it, instead of a pipe. With `typed_input` its
    // standard input is a pipe the test types into (type(), end_input()), else empty.
    explicit CliProcess(const std::vector<std::string>& arguments, bool terminal_errors = false,
                        bool typed_input = false);
    ~CliProcess();
    CliProcess(const CliProcess&) = delete;
    CliProcess& operator=(const CliProcess&) = delete;

    // Reads standard error until `text` appears in it; false when the run ended or the time
    // ran out first.
    bool wait_for_error_text(const std::string& text, std::chrono::milliseconds timeout);
    // Likewise until `text` appears `times` times.
    bool wait_for_error_text(const std::string& text, int times, std::chrono::milliseconds timeout);
    // Writes `text` to the program's standard input; end_input() closes it.
    void type(const std::string& text);
    void end_input();
    // Waits until the program's main thread waits on a FUSE file system for an answer (the
    // kernel's request_wait_answer); false when the time ran out first.
    bool wait_until_blocked_on_fuse(std::chrono::milliseconds timeout) const;
    void send(int signal_number);
    // The program's process id, while it runs.
    pid_t pid() const { return pid_; }
    // Waits for the end, reading everything the run still prints.
    CliResult finish();

  private:
    // Reads what is there within `timeout`; false once both streams are closed.
    bool read_some(std::chrono::milliseconds timeout);

    pid_t pid_ = -1;
    int out_fd_ = -1;
    int err_fd_ = -1;
    int in_fd_ = -1;
    CliResult result_;
};

// Runs kestrel-cli with `arguments` to its end.
CliResult run_cli(const std::vector<std::string>& arguments);

// The drive kestrel-cli gives the dumper `mount`, with its colon (devices --json); a failure
// of the test and "" when it lists none there.
std::string drive_of(const e2e::SimMount& mount);

// The lines of what a run printed, without their ends.
std::vector<std::string> lines_of(const std::string& text);

// What a run wrote, read back.
using kestrel::test::file_bytes;
using kestrel::test::folder_entries;

}  // namespace kestrel::cli::test
