#include "tests/cli/cli_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/e2e/sim_mount.h"

namespace kestrel::cli::test {
namespace {

constexpr auto kRunTimeout = std::chrono::seconds(60);

}  // namespace

CliProcess::CliProcess(const std::vector<std::string>& arguments, bool terminal_errors,
                       bool typed_input) {
    int in_pipe[2] = {-1, -1};
    if (typed_input && pipe2(in_pipe, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make a pipe");
    int out_pipe[2];
    int err_ends[2];  // parent's end, child's end
    if (pipe2(out_pipe, O_CLOEXEC) != 0)
        throw std::runtime_error("cannot make a pipe");
    if (terminal_errors) {
        if (openpty(&err_ends[0], &err_ends[1], nullptr, nullptr, nullptr) != 0)
            throw std::runtime_error("cannot open a pseudo-terminal");
        fcntl(err_ends[0], F_SETFD, FD_CLOEXEC);
        fcntl(err_ends[1], F_SETFD, FD_CLOEXEC);
    } else if (pipe2(err_ends, O_CLOEXEC) != 0) {
        throw std::runtime_error("cannot make a pipe");
    }

    std::vector<std::string> words = arguments;
    std::string program = KESTREL_CLI_PROGRAM;
    std::vector<char*> argv = {program.data()};
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    pid_ = fork();
    if (pid_ == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        dup2(out_pipe[1], STDOUT_FILENO);
        dup2(err_ends[1], STDERR_FILENO);
        // Standard input is no terminal, as for a script, whoever runs the tests.
        const int input = typed_input ? in_pipe[0] : open("/dev/null", O_RDONLY);
        dup2(input, STDIN_FILENO);
        execv(program.c_str(), argv.data());
        _exit(127);
    }
    close(out_pipe[1]);
    close(err_ends[1]);
    if (typed_input) {
        close(in_pipe[0]);
        in_fd_ = in_pipe[1];
    }
    out_fd_ = out_pipe[0];
    err_fd_ = err_ends[0];
}

CliProcess::~CliProcess() {
    if (pid_ > 0) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
    if (out_fd_ >= 0)
        close(out_fd_);
    if (err_fd_ >= 0)
        close(err_fd_);
    end_input();
}

void CliProcess::type(const std::string& text) {
    if (in_fd_ >= 0 && write(in_fd_, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        throw std::runtime_error("cannot type into the program");
}

void CliProcess::end_input() {
    if (in_fd_ >= 0)
        close(in_fd_);
    in_fd_ = -1;
}

bool CliProcess::wait_for_error_text(const std::string& text, int times,
                                     std::chrono::milliseconds timeout) {
    const auto count = [&] {
        int found = 0;
        for (std::size_t at = result_.err.find(text); at != std::string::npos;
             at = result_.err.find(text, at + text.size()))
            ++found;
        return found;
    };
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (count() < times) {
        if (err_fd_ < 0 || std::chrono::steady_clock::now() > deadline)
            return false;
        read_some(std::chrono::milliseconds(10));
    }
    return true;
}

bool CliProcess::read_some(std::chrono::milliseconds timeout) {
    pollfd fds[2] = {{out_fd_, POLLIN, 0}, {err_fd_, POLLIN, 0}};
    if (out_fd_ < 0 && err_fd_ < 0)
        return false;
    if (poll(fds, 2, static_cast<int>(timeout.count())) <= 0)
        return true;
    int* descriptors[2] = {&out_fd_, &err_fd_};
    std::string* texts[2] = {&result_.out, &result_.err};
    for (int i = 0; i < 2; ++i) {
        if (*descriptors[i] < 0 || fds[i].revents == 0)
            continue;
        char buffer[4096];
        const ssize_t got = read(*descriptors[i], buffer, sizeof buffer);
        // A pseudo-terminal whose other side closed reads as an error (EIO), not as an end.
        if (got <= 0) {
            close(*descriptors[i]);
            *descriptors[i] = -1;
        } else {
            texts[i]->append(buffer, static_cast<std::size_t>(got));
        }
    }
    return true;
}

bool CliProcess::wait_for_error_text(const std::string& text, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (result_.err.find(text) == std::string::npos) {
        if (err_fd_ < 0 || std::chrono::steady_clock::now() > deadline)
            return false;
        read_some(std::chrono::milliseconds(10));
    }
    return true;
}

bool CliProcess::wait_until_blocked_on_fuse(std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    const std::string wchan = "/proc/" + std::to_string(pid_) + "/wchan";
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream in(wchan);
        std::string function;
        if (std::getline(in, function) && function == "request_wait_answer")
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

void CliProcess::send(int signal_number) {
    kill(pid_, signal_number);
}

CliResult CliProcess::finish() {
    end_input();
    const auto deadline = std::chrono::steady_clock::now() + kRunTimeout;
    while (read_some(std::chrono::milliseconds(100)) &&
           std::chrono::steady_clock::now() < deadline) {
    }
    int status = 0;
    if (std::chrono::steady_clock::now() >= deadline)
        kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = -1;
    result_.exited = WIFEXITED(status);
    result_.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result_;
}

CliResult run_cli(const std::vector<std::string>& arguments) {
    return CliProcess(arguments).finish();
}

std::string drive_of(const e2e::SimMount& mount) {
    const CliResult listing = run_cli({"devices", "--json"});
    const nlohmann::json parsed = nlohmann::json::parse(listing.out);
    for (const nlohmann::json& drive : parsed["drives"]) {
        if (drive["mount_point"] == mount.mount_point())
            return drive["drive"].get<std::string>() + ":";
    }
    ADD_FAILURE() << "no drive for " << mount.mount_point() << ": " << listing.out;
    return "";
}

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

}  // namespace kestrel::cli::test
