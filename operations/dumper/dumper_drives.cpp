#include "operations/dumper/dumper_drives.h"

#include <cstdint>
#include <mutex>

#include "device/device_link.h"
#include "device/platform.h"
#include "operations/dumper/device_session.h"

namespace kestrel {

namespace {

// The probe itself; the caller holds the device.
std::vector<DumperDrive> probe_dumper_drives() {
    std::vector<DumperDrive> found;
    const std::uint32_t present = platform().present_drives();
    for (char letter = 'D'; letter <= 'Z'; ++letter) {
        if ((present & (1u << (letter - 'A'))) == 0 ||
            !probe_drive(static_cast<std::uint8_t>(letter)))
            continue;
        const char root[3] = {letter, ':', '\0'};
        DeviceInformation information = device_information();
        found.push_back({letter, platform().mount_point(root), std::move(information.label),
                         std::move(information.firmware_id), platform().volume_identity(root)});
    }
    // Probing moved the link to the last drive tried; the next operation should find the
    // first dumper, as its own scan would.
    device_link.drive_letter = found.empty() ? 0 : found.front().letter;
    return found;
}

}  // namespace

std::vector<DumperDrive> list_dumper_drives() {
    std::lock_guard<std::mutex> device_in_use(device_lock());
    return probe_dumper_drives();
}

std::optional<std::vector<DumperDrive>> list_dumper_drives_unless_busy() {
    std::unique_lock<std::mutex> device_in_use(device_lock(), std::try_to_lock);
    if (!device_in_use.owns_lock())
        return std::nullopt;
    return probe_dumper_drives();
}

}  // namespace kestrel
