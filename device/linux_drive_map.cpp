/*
 * Builds the volume list on first use and after table changes, under one lock; a rebuild replaces
 * the shared snapshot and never alters it.
 */
#include "device/linux_drive_map.h"

#include <utility>

namespace kestrel {

DriveMap::DriveMap(std::unique_ptr<MountTableSource> source, DeviceFacts& facts)
    : source_(std::move(source)), facts_(facts) {}

std::shared_ptr<const DriveMap::Volumes> DriveMap::volumes() {
    std::lock_guard<std::mutex> guard(lock_);
    if (!volumes_ || source_->changed()) {
        volumes_ = std::make_shared<const Volumes>(removable_volumes(source_->read(), facts_));
    }
    return volumes_;
}

}  // namespace kestrel
