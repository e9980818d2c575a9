#pragma once
// A benchmark's drive set-up: the platform it reads through, installed for the benchmark's
// run, and the dumper found on it before anything is timed.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "device/device_link.h"
#include "device/platform.h"

namespace kestrel::bench {

// Installs `platform` and looks for the dumper on `letter` (0 scans); a dumper that is not
// found ends the benchmark with an error. The platform is taken out again with the object.
class DumperOnPlatform {
  public:
    DumperOnPlatform(benchmark::State& state, Platform* platform, std::uint8_t letter) {
        set_platform(platform);
        found_ = find_device(letter) != 0;
        if (!found_)
            state.SkipWithError("the dumper was not found");
    }
    ~DumperOnPlatform() { set_platform(nullptr); }
    DumperOnPlatform(const DumperOnPlatform&) = delete;
    DumperOnPlatform& operator=(const DumperOnPlatform&) = delete;

    // Whether the dumper was found, so that the benchmark may go on.
    bool found() const { return found_; }

  private:
    bool found_ = false;
};

}  // namespace kestrel::bench
