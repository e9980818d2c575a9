#pragma once
// Every dumper drive on the machine, for a front end that lists them.

#include <optional>
#include <string>
#include <vector>

namespace kestrel {

// One drive whose status file answered like a dumper's.
struct DumperDrive {
    char letter;              // 'D' to 'Z'
    std::string mount_point;  // where the system mounted it; empty where the letter is its name
    std::string label;        // volume label, UTF-8
    std::string firmware_id;  // UTF-8, up to its first zero byte
    std::string volume;       // the volume's identity (Platform::volume_identity)
};

// Probes each present drive from 'D' to 'Z', holding the device for the whole run. The
// device link is left on the first dumper found, so that the next operation goes straight
// to it, or with no drive remembered when there is none.
std::vector<DumperDrive> list_dumper_drives();

// The same without waiting: nothing while an operation holds the device.
std::optional<std::vector<DumperDrive>> list_dumper_drives_unless_busy();

}  // namespace kestrel
