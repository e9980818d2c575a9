#include "tests/emulator/mednafen_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <thread>

namespace kestrel::emulator::test {
namespace {

using Clock = std::chrono::steady_clock;

// The last line mednafen prints before the emulation starts.
constexpr char kRunning[] = "Destination Rectangle";

std::string file_text(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Waits until `pid` ends, `deadline` passes or `ready` says so; true when it ended.
template <typename Ready>
bool ended_by(pid_t pid, Clock::time_point deadline, Ready ready) {
    for (;;) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid)
            return true;
        if (Clock::now() >= deadline || ready())
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

bool ended_by(pid_t pid, Clock::time_point deadline) {
    return ended_by(pid, deadline, [] { return false; });
}

}  // namespace

MednafenRun run_mednafen(const std::string& program, const std::string& home,
                         const std::string& rom, std::chrono::milliseconds run_for,
                         MednafenSaves saves) {
    const std::string log = home + "/run.log";
    const pid_t pid = fork();
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        const int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        setenv("SDL_VIDEODRIVER", "dummy", 1);
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        if (saves == MednafenSaves::Default) {
            unsetenv("MEDNAFEN_HOME");
            setenv("HOME", home.c_str(), 1);
            execl(program.c_str(), program.c_str(), "-sound", "0", "-video.driver", "softfb",
                  rom.c_str(), static_cast<char*>(nullptr));
        } else {
            setenv("MEDNAFEN_HOME", home.c_str(), 1);
            execl(program.c_str(), program.c_str(), "-sound", "0", "-video.driver", "softfb",
                  "-filesys.fname_sav", "%f.%x", rom.c_str(), static_cast<char*>(nullptr));
        }
        _exit(127);
    }
    MednafenRun run;
    if (pid > 0) {
        // Its start takes long on a busy machine: the time counts from the emulation's start.
        run.ended_by_itself =
            ended_by(pid, Clock::now() + std::chrono::seconds(60),
                     [&log] { return file_text(log).find(kRunning) != std::string::npos; }) ||
            ended_by(pid, Clock::now() + run_for);
        if (!run.ended_by_itself) {
            kill(pid, SIGTERM);
            run.quit_when_told = ended_by(pid, Clock::now() + std::chrono::seconds(30));
            if (!run.quit_when_told) {
                kill(pid, SIGKILL);
                waitpid(pid, nullptr, 0);
            }
        }
    }
    run.output = file_text(log);
    return run;
}

}  // namespace kestrel::emulator::test
