#pragma once
// The removable volumes that stand for drive letters, worked out from the mount table and
// the device facts once, and again only when the mount table has changed.

#include <memory>
#include <mutex>
#include <vector>

#include "device/linux_device_facts.h"
#include "device/linux_mount_table_source.h"
#include "device/linux_volumes.h"

namespace kestrel {

// Volumes of a mount table, cached until the table changes. Safe to use from several
// threads at once.
class DriveMap {
  public:
    using Volumes = std::vector<RemovableVolume>;

    // facts is not owned.
    DriveMap(std::unique_ptr<MountTableSource> source, DeviceFacts& facts);

    // The volumes of the mount table as it is now; element i stands for letter 'D' + i. The
    // snapshot stays valid while it is held, even once the table changes.
    std::shared_ptr<const Volumes> volumes();

  private:
    std::mutex lock_;
    std::unique_ptr<MountTableSource> source_;
    DeviceFacts& facts_;
    std::shared_ptr<const Volumes> volumes_;
};

}  // namespace kestrel
