/*
 * Runs kestrel-sim as a child process for tests and watches the mount table for what it mounts.
 * Both ways of running it share one fork-and-exec helper: one reads the output through a pipe
 * until the program ends, the other sends it to a file and polls until the mount appears or the
 * child exits. Stopping signals and reaps the child, then detaches what is still mounted, before
 * the temporary folder is deleted. The namespace helpers change the table of the calling process,
 * so it must have its own before anything is dropped.
 */
#include "tests/e2e/sim_mount.h"

#include <fcntl.h>
#include <libmount/libmount.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <thread>

namespace kestrel::e2e {
namespace {

using namespace std::chrono_literals;

constexpr auto kMountTimeout = 10s;
constexpr auto kStopTimeout = 10s;
constexpr auto kPollInterval = 10ms;

// Starts kestrel-sim with `args`, its standard output and error going to `output_fd`
// (opened close-on-exec, so that the program holds no other copy of it).
pid_t spawn_kestrel_sim(const std::vector<std::string>& args, int output_fd) {
    // Everything is allocated before fork(), because in a process with other threads the child may
    // call only async-signal-safe functions until exec. argv points into `program` and `words`,
    // which must not change after this.
    std::vector<char*> argv;
    std::string program = KESTREL_SIM_PROGRAM;
    argv.push_back(program.data());
    std::vector<std::string> words = args;
    for (std::string& word : words) {
        argv.push_back(word.data());
    }
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        // Should the test process crash, the simulator still stops and unmounts.
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The copies made by dup2() do not inherit close-on-exec, so they survive execv() while
        // output_fd itself is closed.
        dup2(output_fd, STDOUT_FILENO);
        dup2(output_fd, STDERR_FILENO);
        execv(program.c_str(), argv.data());
        // Reached only if execv() failed. _exit() skips the exit handlers and stream buffers
        // copied from the test process.
        _exit(127);
    }
    return pid;
}

// Waits up to `timeout` for the child to end; its exit code, or nothing while it runs.
std::optional<int> wait_for_exit(pid_t pid, std::chrono::milliseconds timeout) {
    auto deadline = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        int status = 0;
        pid_t done = waitpid(pid, &status, WNOHANG);
        if (done == pid) {
            // Death by a signal is reported as 128 plus its number, so SIGKILL (9) gives 137. The
            // child is reaped here, and its pid must not be used again.
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        }
        // The child is checked before the clock, so a timeout of 0 still looks once. A waitpid()
        // error also gives nothing, the same as a child still running.
        if (done < 0 || std::chrono::steady_clock::now() > deadline) {
            return std::nullopt;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
}

std::string read_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void force_unmount(const std::string& target) {
    if (!find_mount(target)) {
        return;
    }
    pid_t pid = fork();
    if (pid == 0) {
        // An unprivileged user unmounts FUSE through this helper. The lazy -z detaches the mount
        // even while files on it are open.
        execlp("fusermount3", "fusermount3", "-u", "-z", "-q", target.c_str(),
               static_cast<char*>(nullptr));
        _exit(127);
    }
    if (pid > 0) {
        wait_for_exit(pid, std::chrono::duration_cast<std::chrono::milliseconds>(kStopTimeout));
    }
}

}  // namespace

bool use_private_mounts() {
    // Private propagation too: otherwise a mount made here still reaches the shared peers.
    return unshare(CLONE_NEWNS) == 0 &&
           mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

std::optional<std::string> fuse_unavailable_reason() {
    if (access("/dev/fuse", R_OK | W_OK) != 0) {
        return std::string("/dev/fuse is not usable here (") + std::strerror(errno) +
               "), so kestrel-sim cannot be mounted";
    }
    return std::nullopt;
}

std::optional<MountEntry> find_mount(const std::string& target) {
    libmnt_table* table = mnt_new_table_from_file("/proc/self/mountinfo");
    if (table == nullptr) {
        return std::nullopt;
    }
    std::optional<MountEntry> entry;
    // Searching backward finds the latest mount when several are stacked on one target.
    if (libmnt_fs* fs = mnt_table_find_target(table, target.c_str(), MNT_ITER_BACKWARD)) {
        const char* fstype = mnt_fs_get_fstype(fs);
        const char* source = mnt_fs_get_source(fs);
        // The strings belong to the table, so they are copied before it is released.
        entry = MountEntry{fstype ? fstype : "", source ? source : ""};
    }
    mnt_unref_table(table);
    return entry;
}

std::optional<std::string> mounted_dumper() {
    libmnt_table* table = mnt_new_table_from_file("/proc/self/mountinfo");
    if (table == nullptr) {
        return std::nullopt;
    }
    std::optional<std::string> found;
    libmnt_iter* iter = mnt_new_iter(MNT_ITER_FORWARD);
    libmnt_fs* fs = nullptr;
    while (!found && mnt_table_next_fs(table, iter, &fs) == 0) {
        const char* fstype = mnt_fs_get_fstype(fs);
        if (fstype != nullptr && std::strcmp(fstype, "fuse.kestrel-sim") == 0) {
            found = mnt_fs_get_target(fs);
        }
    }
    mnt_free_iter(iter);
    mnt_unref_table(table);
    return found;
}

bool keep_to_own_mounts() {
    if (!use_private_mounts()) {
        return false;
    }
    while (auto other = mounted_dumper()) {
        // Each detach removes one entry and the table is read again. A failed one would be found
        // forever, hence the break; own_dumper_unavailable_reason() still reports what remains.
        if (umount2(other->c_str(), MNT_DETACH) != 0) {
            break;
        }
    }
    return true;
}

std::optional<std::string> own_dumper_unavailable_reason() {
    if (auto reason = fuse_unavailable_reason()) {
        return reason;
    }
    if (auto other = mounted_dumper()) {
        return "a kestrel-sim is mounted at " + *other + " already";
    }
    return std::nullopt;
}

TempFolder::TempFolder() {
    // mkdtemp() replaces the six X characters in place, so `pattern` holds the real path
    // afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "kestrel-e2e-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::runtime_error("cannot make a temporary folder: " +
                                 std::string(std::strerror(errno)));
    }
    path_ = pattern;
}

TempFolder::~TempFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::string TempFolder::write_file(const std::string& name,
                                   const std::vector<std::uint8_t>& bytes) const {
    std::string path = file(name);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        throw std::runtime_error("cannot write " + path);
    }
    return path;
}

SimRun run_kestrel_sim(const std::vector<std::string>& args) {
    SimRun run;
    int pipe_fds[2];
    if (pipe2(pipe_fds, O_CLOEXEC) != 0) {
        run.output = "cannot make a pipe";
        return run;
    }
    pid_t pid = spawn_kestrel_sim(args, pipe_fds[1]);
    // While this process holds a write end, the read loop below would never see the end of the
    // output.
    close(pipe_fds[1]);
    char buffer[4096];
    ssize_t got;
    // Reads to the end before waiting: a child blocked on a full pipe would never exit.
    while ((got = read(pipe_fds[0], buffer, sizeof buffer)) > 0) {
        run.output.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipe_fds[0]);
    int status = 0;
    if (pid > 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status)) {
        run.exit_code = WEXITSTATUS(status);
    }
    return run;
}

SimMount::SimMount(const std::string& console, const std::vector<std::uint8_t>& rom,
                   const std::string& label, const std::vector<std::string>& options) {
    mount_point_ = folder_.file("dumper");
    mkdir(mount_point_.c_str(), 0755);
    std::string rom_path = folder_.write_file("cartridge.bin", rom);
    std::string output_path = folder_.file("kestrel-sim.out");

    std::vector<std::string> args = {"-f", "--console", console, "--label", label};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(rom_path);
    args.push_back(mount_point_);

    // Output goes to a file because nobody reads it while the mount is in use, and a pipe could
    // fill up and block the program.
    int output_fd = open(output_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    pid_ = spawn_kestrel_sim(args, output_fd);
    close(output_fd);
    if (pid_ < 0) {
        error_ = "cannot start kestrel-sim";
        return;
    }
    auto deadline = std::chrono::steady_clock::now() + kMountTimeout;
    while (std::chrono::steady_clock::now() < deadline) {
        if (find_mount(mount_point_)) {
            mounted_ = true;
            return;
        }
        if (auto exit_code = wait_for_exit(pid_, 0ms)) {
            // Already reaped, so stop() must not signal this pid, which the system may have given
            // to another process.
            pid_ = -1;
            error_ = "kestrel-sim ended with " + std::to_string(*exit_code) + ": " +
                     read_text(output_path);
            return;
        }
        std::this_thread::sleep_for(kPollInterval);
    }
    // pid_ stays set, so the destructor still ends the slow child.
    error_ = "kestrel-sim did not mount within the time allowed: " + read_text(output_path);
}

SimMount::~SimMount() {
    stop(SIGTERM);
}

int SimMount::stop(int signal_number) {
    int exit_code = -1;
    if (pid_ > 0) {
        kill(pid_, signal_number);
        auto timeout = std::chrono::duration_cast<std::chrono::milliseconds>(kStopTimeout);
        if (auto code = wait_for_exit(pid_, timeout)) {
            exit_code = *code;
        } else {
            // SIGKILL cannot be caught, so the wait needs no time limit, but the program gets no
            // chance to unmount.
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        pid_ = -1;
    }
    // Must come before folder_ is destroyed, or its removal would descend into the mount. On a
    // second call, only this step still has work to do.
    force_unmount(mount_point_);
    mounted_ = false;
    return exit_code;
}

}  // namespace kestrel::e2e
