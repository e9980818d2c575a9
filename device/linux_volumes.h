#pragma once
// Which mounted volumes stand for the drive letters 'D' to 'Z', and how drive paths
// ("E:\CMD.CMD") turn into paths under their mount points.

#include <string>
#include <vector>

#include "device/linux_device_facts.h"
#include "device/linux_mount_table.h"

namespace kestrel {

// The first letter that stands for a volume; 'A' to 'C' never do.
constexpr char kFirstVolumeLetter = 'D';
// Letters 'D' to 'Z'.
constexpr std::size_t kMaxVolumes = 23;
// FUSE type of the simulated dumper's file system; its mounts count as removable.
constexpr const char* kSimulatedDumperFsType = "fuse.kestrel-sim";

// A mounted removable volume.
struct RemovableVolume {
    std::string mount_point;
    std::string label;
    dev_t devno = 0;  // device number of the files on it
};

// The removable volumes among mounts, sorted by mount point and cut to the first 23, so
// that element i stands for the letter 'D' + i.
std::vector<RemovableVolume> removable_volumes(const std::vector<MountEntry>& mounts,
                                               DeviceFacts& facts);

// The volume that letter stands for, or nullptr.
const RemovableVolume* volume_for_letter(const std::vector<RemovableVolume>& volumes, char letter);

// The upper-case drive letter of a drive root or path ("E:", "E:\CMD.CMD"), or 0 when the
// text does not start with one.
char drive_letter_of(const char* path);

// The path of a drive path's file under the volume's mount point: "E:\CMD.CMD" on a volume
// mounted at /media/x gives "/media/x/CMD.CMD".
std::string path_on_volume(const RemovableVolume& volume, const char* drive_path);

}  // namespace kestrel
