/*
 * Mounts a simulated cartridge for a test by starting outside programs and waiting for each to
 * exit. The image and the mount point share one temporary folder. The destructor's body unmounts
 * before that folder member is destroyed and deleted with its content.
 */
#include "tests/device/linux_sim_mount.h"

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace kestrel::test {
namespace {

// Runs argv[0] (looked up in PATH) to its end; true when it exits with 0.
bool run(std::vector<std::string> args) {
    std::vector<char*> argv;
    for (std::string& arg : args) {
        // These pointers reach into the strings of args, which therefore must not change until the
        // spawn.
        argv.push_back(arg.data());
    }
    // posix_spawnp finds the end of the arguments by this null pointer.
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return false;
    }
    int status = 0;
    return waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

bool fuse_available() {
    return access("/dev/fuse", R_OK | W_OK) == 0;
}

SimDumperMount::SimDumperMount(const std::string& program, const std::string& console,
                               const std::vector<std::uint8_t>& rom, const std::string& label,
                               const std::string& firmware)
    : mount_point_(folder_ / "drive") {
    const std::string image = folder_ / "cartridge.rom";
    write_file(image, rom);
    mkdir(mount_point_.c_str(), 0755);
    mounted_ = run({program, "--console", console, "--label", label, "--firmware", firmware, image,
                    mount_point_});
}

SimDumperMount::~SimDumperMount() {
    if (mounted_) {
        run({"fusermount3", "-u", mount_point_});
    }
}

}  // namespace kestrel::test
