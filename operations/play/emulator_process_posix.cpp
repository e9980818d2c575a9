/*
 * Runs one child process per object through posix_spawn and polls for its end with waitpid. The
 * handle steers every call: start sets the pid once, wait_for reaps the child and marks it ended,
 * and stop signals only between the two, since the system may give a reaped pid to another
 * process. No lock guards the handle, so calls from several threads must be ordered by the caller.
 */
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "operations/play/emulator_process.h"

extern char** environ;  // the environment Kestrel runs with, handed on

namespace kestrel {

struct EmulatorProcess::Handle {
    pid_t pid = 0;
    bool ended = false;
};

EmulatorProcess::EmulatorProcess() : handle_(new Handle) {}

// Defaulted here, where Handle is complete, as unique_ptr needs to delete it.
EmulatorProcess::~EmulatorProcess() = default;

ProcessStart EmulatorProcess::start(const std::vector<std::string>& command, std::string& cause) {
    // The pid is not reset when the process ends, so an object starts one process at most.
    if (command.empty() || handle_->pid != 0)
        return ProcessStart::Failed;
    std::vector<char*> argv;
    // The pointers lead into `command`'s own strings, which outlive the spawn call.
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // Its own process group: the terminal's Ctrl-C is Kestrel's to answer.
    posix_spawnattr_setpgroup(&attributes, 0);
    // Kestrel's own signal handling is none of the emulator's.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGTERM);
    sigaddset(&defaults, SIGHUP);
    sigaddset(&defaults, SIGPIPE);
    // Ignored signals and the signal mask would otherwise carry over into the new program.
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    // What it prints goes where Kestrel's messages go, never into a result on standard
    // output; it reads nothing of the terminal where Kestrel may ask a question.
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&files, STDERR_FILENO, STDOUT_FILENO);
    pid_t pid = 0;
    // The error is the return value, not errno, and argv[0] is taken as a path without searching
    // PATH.
    const int error = posix_spawn(&pid, argv[0], &files, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
        cause = strerror(error);
        return error == ENOENT ? ProcessStart::NotFound : ProcessStart::Failed;
    }
    handle_->pid = pid;
    return ProcessStart::Started;
}

std::optional<ProcessEnding> EmulatorProcess::wait_for(std::chrono::milliseconds limit) {
    // An ending is handed out once: later calls return none, as do calls before the start.
    if (handle_->pid == 0 || handle_->ended)
        return std::nullopt;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (;;) {
        int status = 0;
        const pid_t waited = waitpid(handle_->pid, &status, WNOHANG);
        if (waited == handle_->pid) {
            handle_->ended = true;
            ProcessEnding ending;
            ending.crashed = WIFSIGNALED(status);
            ending.exit_code = ending.crashed ? WTERMSIG(status) : WEXITSTATUS(status);
            return ending;
        }
        // EINTR just leads to another try; any other error, such as ECHILD, means no ending can be
        // learnt, and counts as a crash with code 0.
        if (waited < 0 && errno != EINTR) {
            handle_->ended = true;
            return ProcessEnding{true, 0};
        }
        // Tested after waitpid, so a limit of 0 still looks once. A limit of 120 ms looks at about
        // 0, 50, 100 and 150 ms.
        if (std::chrono::steady_clock::now() >= deadline)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void EmulatorProcess::stop() {
    if (handle_->pid != 0 && !handle_->ended)
        kill(handle_->pid, SIGTERM);
}

std::int64_t EmulatorProcess::id() const {
    return handle_->pid;
}

}  // namespace kestrel
