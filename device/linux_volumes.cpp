#include "device/linux_volumes.h"

#include <algorithm>
#include <map>

namespace kestrel {
namespace {

bool is_simulated_dumper(const MountEntry& mount) {
    return mount.fstype == kSimulatedDumperFsType;
}

// File systems of a block device mounted at its own root; pseudo, network and other FUSE
// file systems and bind mounts of a folder never stand for a drive.
bool may_be_volume(const MountEntry& mount) {
    if (mount.root != "/") {
        return false;
    }
    if (is_simulated_dumper(mount)) {
        return true;
    }
    return !mount.virtual_fs && mount.source.compare(0, 5, "/dev/") == 0;
}

// Only the last mount on a mount point is visible: it hides the ones below it.
std::vector<const MountEntry*> visible_mounts(const std::vector<MountEntry>& mounts) {
    std::map<std::string, const MountEntry*> top;
    for (const MountEntry& mount : mounts) {
        top[mount.target] = &mount;
    }
    std::vector<const MountEntry*> visible;
    for (const auto& entry : top) {
        visible.push_back(entry.second);
    }
    return visible;  // sorted by mount point, the map's order
}

}  // namespace

std::vector<RemovableVolume> removable_volumes(const std::vector<MountEntry>& mounts,
                                               DeviceFacts& facts) {
    std::vector<RemovableVolume> volumes;
    for (const MountEntry* mount : visible_mounts(mounts)) {
        if (volumes.size() == kMaxVolumes) {
            break;
        }
        if (!may_be_volume(*mount)) {
            continue;
        }
        if (is_simulated_dumper(*mount)) {
            volumes.push_back({mount->target, mount->source, mount->devno});
        } else if (facts.is_hotpluggable(*mount)) {
            volumes.push_back({mount->target, facts.label(*mount), mount->devno});
        }
    }
    return volumes;
}

const RemovableVolume* volume_for_letter(const std::vector<RemovableVolume>& volumes, char letter) {
    if (letter < kFirstVolumeLetter || letter > 'Z') {
        return nullptr;
    }
    const std::size_t index = static_cast<std::size_t>(letter - kFirstVolumeLetter);
    return index < volumes.size() ? &volumes[index] : nullptr;
}

char drive_letter_of(const char* path) {
    if (!path) {
        return 0;
    }
    char letter = path[0];
    if (letter >= 'a' && letter <= 'z') {
        letter = static_cast<char>(letter - 'a' + 'A');
    }
    if (letter < 'A' || letter > 'Z' || path[1] != ':') {
        return 0;
    }
    const char after = path[2];
    return (after == '\0' || after == '\\' || after == '/') ? letter : 0;
}

std::string path_on_volume(const RemovableVolume& volume, const char* drive_path) {
    std::string relative(drive_path + 2);  // past "E:"
    std::replace(relative.begin(), relative.end(), '\\', '/');
    const std::size_t first = relative.find_first_not_of('/');
    relative.erase(0, first == std::string::npos ? relative.size() : first);
    std::string path = volume.mount_point;
    if (path.empty() || path.back() != '/') {
        path += '/';
    }
    return path + relative;
}

}  // namespace kestrel
