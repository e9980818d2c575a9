#pragma once
// A simulated machine that the device link uses while the object lives: installed as the
// platform, with the link's remembered state cleared on the way in and on the way out.

#include "device/device_link.h"
#include "device/platform.h"
#include "sim/sim_platform.h"

namespace kestrel::sim::testing {

class InstalledSimPlatform : public SimPlatform {
  public:
    InstalledSimPlatform() {
        device_link = DeviceLink{};
        set_platform(this);
    }
    ~InstalledSimPlatform() override {
        set_platform(nullptr);
        device_link = DeviceLink{};
    }
    InstalledSimPlatform(const InstalledSimPlatform&) = delete;
    InstalledSimPlatform& operator=(const InstalledSimPlatform&) = delete;
};

}  // namespace kestrel::sim::testing
