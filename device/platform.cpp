#include "device/platform.h"

#include <atomic>

namespace kestrel {
namespace {

// The installed replacement; null means the operating system's own platform.
std::atomic<Platform*> installed_platform{nullptr};

}  // namespace

Platform& platform() {
    Platform* replacement = installed_platform.load(std::memory_order_acquire);
    return replacement ? *replacement : system_platform();
}

void set_platform(Platform* replacement) {
    installed_platform.store(replacement, std::memory_order_release);
}

}  // namespace kestrel
