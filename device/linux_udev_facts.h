#pragma once
// Device facts from libudev: the kernel's removable attribute, the bus a disk hangs off
// and the file system labels that udev records.

#include <string>

#include "device/linux_device_facts.h"

namespace kestrel {

// DeviceFacts of the running system. Each query opens its own udev context, so that job
// threads may ask at the same time.
class UdevDeviceFacts : public DeviceFacts {
  public:
    bool is_hotpluggable(const MountEntry& mount) override;
    std::string label(const MountEntry& mount) override;
};

// Decodes udev's "\xNN" escapes (as in ID_FS_LABEL_ENC) into the bytes they stand for.
std::string decode_udev_escapes(const std::string& encoded);

}  // namespace kestrel
