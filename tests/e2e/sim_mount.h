#pragma once
// Test fixture: the kestrel-sim program mounted in a temporary folder for one test, stopped
// and unmounted when the fixture goes away (also when the test fails half-way).

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <sys/types.h>

namespace kestrel::e2e {

// Gives this process a mount table of its own (a private mount namespace), so that the
// dumpers other test programs mount at the same time stay out of its drive scan and its own
// stay out of theirs. Call it from the main thread before the jobs' threads start, which
// take the namespace of the thread that starts them. False where the system refuses (not
// root): the process then sees every mount on the machine.
bool use_private_mounts();

// Whether this machine can mount FUSE file systems; otherwise the reason, for a skip message.
std::optional<std::string> fuse_unavailable_reason();

// A mount as the mount table shows it.
struct MountEntry {
    std::string fstype;
    std::string source;
};

// The mount at `target` (an absolute path), if any.
std::optional<MountEntry> find_mount(const std::string& target);

// Where a kestrel-sim is mounted on this machine (another test's or a demo's), if anywhere.
std::optional<std::string> mounted_dumper();

// Gives this process a mount table of its own (use_private_mounts) and drops from it the
// dumpers mounted before it started (a demo's, another test program's): from its own table
// only, theirs stay. False where the system refuses a table of its own.
bool keep_to_own_mounts();

// Why a test cannot mount a dumper of its own here that alone answers the drive scans (no
// FUSE, or a kestrel-sim mounted already), if it cannot.
std::optional<std::string> own_dumper_unavailable_reason();

// A folder under the system's temporary folder, removed with its content at the end.
class TempFolder {
  public:
    TempFolder();
    ~TempFolder();
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const std::string& path() const { return path_; }
    // The path of `name` inside the folder.
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    // Writes `bytes` to `name` inside the folder and returns its path.
    std::string write_file(const std::string& name, const std::vector<std::uint8_t>& bytes) const;

  private:
    std::string path_;
};

// The result of running kestrel-sim to its end.
struct SimRun {
    int exit_code = -1;
    std::string output;  // standard output and error together
};

// Runs kestrel-sim with `args` and waits for it to end.
SimRun run_kestrel_sim(const std::vector<std::string>& args);

// One kestrel-sim in the foreground, serving `rom` at a mount point of its own.
class SimMount {
  public:
    // Mounts `rom` for `console` ("md" or "sms") with the volume label `label`;
    // `options` go before the ROM image and the mount point. Check mounted() afterwards.
    SimMount(const std::string& console, const std::vector<std::uint8_t>& rom,
             const std::string& label, const std::vector<std::string>& options = {});
    // Stops the program (SIGTERM) and makes sure that nothing stays mounted.
    ~SimMount();
    SimMount(const SimMount&) = delete;
    SimMount& operator=(const SimMount&) = delete;

    // Whether the mount came up; otherwise error() says why.
    bool mounted() const { return mounted_; }
    const std::string& error() const { return error_; }
    // The mount point, an absolute path.
    const std::string& mount_point() const { return mount_point_; }
    // The path of a device file on the mount.
    std::string device_file(const std::string& name) const { return mount_point_ + "/" + name; }
    // A folder beside the mount for the test's own files (images, logs).
    const TempFolder& folder() const { return folder_; }

    // Stops the program with `signal_number` and returns its exit code (-1 when it had to
    // be killed); the mount point is unmounted afterwards whatever happened.
    int stop(int signal_number);

  private:
    TempFolder folder_;
    std::string mount_point_;
    pid_t pid_ = -1;
    bool mounted_ = false;
    std::string error_;
};

}  // namespace kestrel::e2e
