#pragma once
// Test fixture: the kestrel-sim program serving a cartridge at a folder of its own, so that
// the system's mount table lists it as a fuse.kestrel-sim volume; unmounted at the end.

#include <cstdint>
#include <string>
#include <vector>

#include "tests/device/linux_test_support.h"

namespace kestrel::test {

// Whether this process may mount FUSE file systems (it can open /dev/fuse).
bool fuse_available();

class SimDumperMount {
  public:
    // Runs program (kestrel-sim) for console ("md" or "sms") with rom, label and firmware
    // id; it returns once the mount is in place. Check mounted() afterwards.
    SimDumperMount(const std::string& program, const std::string& console,
                   const std::vector<std::uint8_t>& rom, const std::string& label,
                   const std::string& firmware);
    // Unmounts, which also ends the program.
    ~SimDumperMount();
    SimDumperMount(const SimDumperMount&) = delete;
    SimDumperMount& operator=(const SimDumperMount&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& mount_point() const { return mount_point_; }

  private:
    TempFolder folder_;
    std::string mount_point_;
    bool mounted_ = false;
};

}  // namespace kestrel::test
