#include "operations/dumper_drives.h"

#include <cstdint>
#include <mutex>

#include "device/device_link.h"
#include "device/platform.h"
#include "operations/device_session.h"

namespace kestrel {

std::vector<DumperDrive> list_dumper_drives() {
    std::lock_guard<std::mutex> device_in_use(device_lock());
    std::vector<DumperDrive> found;
    const std::uint32_t present = platform().present_drives();
    for (char letter = 'D'; letter <= 'Z'; ++letter) {
        if ((present & (1u << (letter - 'A'))) == 0 ||
            !probe_drive(static_cast<std::uint8_t>(letter)))
            continue;
        const char root[3] = {letter, ':', '\0'};
        DeviceInformation information = device_information();
        found.push_back({letter, platform().mount_point(root), std::move(information.label),
                         std::move(information.firmware_id)});
    }
    // Probing moved the link to the last drive tried; the next operation should find the
    // first dumper, as its own scan would.
    device_link.drive_letter = found.empty() ? 0 : found.front().letter;
    return found;
}

}  // namespace kestrel
