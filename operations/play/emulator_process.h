#pragma once
// An emulator's process: started from a list of words with no shell between (posix_spawn on
// POSIX, CreateProcessW with each word quoted as the C runtime parses it on Windows), in a
// process group of its own on POSIX so that a Ctrl-C in the terminal reaches Kestrel alone,
// which then asks what to do with it. One implementation per system
// (emulator_process_posix.cpp, emulator_process_win32.cpp).

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrel {

// How the process ended.
struct ProcessEnding {
    bool crashed = false;  // a signal (POSIX) or an exception code (Windows) ended it
    int exit_code = 0;     // its exit status, or the signal's number or the exception code
};

enum class ProcessStart {
    Started,
    NotFound,  // no program file there
    Failed,    // the system refused to start it (not executable, no memory...)
};

class EmulatorProcess {
  public:
    EmulatorProcess();
    // A process still running is left running: it is no child to wait for any more.
    ~EmulatorProcess();
    EmulatorProcess(const EmulatorProcess&) = delete;
    EmulatorProcess& operator=(const EmulatorProcess&) = delete;

    // Starts `command` (UTF-8 words, the program's path first). `cause` gets the system's
    // reason when it did not start.
    ProcessStart start(const std::vector<std::string>& command, std::string& cause);
    // Waits up to `limit` for the end; none while it still runs.
    std::optional<ProcessEnding> wait_for(std::chrono::milliseconds limit);
    // Asks it to end as its window's close would (SIGTERM; WM_CLOSE then, after a while,
    // TerminateProcess on Windows).
    void stop();
    // Its process id, 0 before it started.
    std::int64_t id() const;

  private:
    struct Handle;
    std::unique_ptr<Handle> handle_;
};

}  // namespace kestrel
