#pragma once
// What the system knows about the device behind a mounted file system.

#include <string>

#include "device/linux_mount_table.h"

namespace kestrel {

// Device properties that decide whether a mount is a removable volume, and its label.
class DeviceFacts {
  public:
    virtual ~DeviceFacts() = default;
    // Whether the mount's block device, or the disk it belongs to, can be unplugged.
    virtual bool is_hotpluggable(const MountEntry& mount) = 0;
    // The file system's label as the desktop shows it; empty when it has none.
    virtual std::string label(const MountEntry& mount) = 0;
};

}  // namespace kestrel
