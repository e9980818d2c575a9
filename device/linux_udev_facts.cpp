#include "device/linux_udev_facts.h"

#include <libudev.h>
#include <sys/stat.h>

#include <cstring>
#include <memory>

namespace kestrel {
namespace {

struct UdevDeleter {
    void operator()(udev* context) const { udev_unref(context); }
};
struct UdevDeviceDeleter {
    void operator()(udev_device* device) const { udev_device_unref(device); }
};
using UdevContext = std::unique_ptr<udev, UdevDeleter>;
using UdevDevice = std::unique_ptr<udev_device, UdevDeviceDeleter>;

// The block device behind a mount: its device node when the source names one (the device
// number in the mount table is an anonymous one for some file systems, btrfs or fuseblk),
// otherwise the device number of its files.
dev_t block_device_of(const MountEntry& mount) {
    struct stat node {};
    if (stat(mount.source.c_str(), &node) == 0 && S_ISBLK(node.st_mode)) {
        return node.st_rdev;
    }
    return mount.devno;
}

UdevDevice find_block_device(udev* context, const MountEntry& mount) {
    const dev_t devno = block_device_of(mount);
    if (!context || major(devno) == 0) {
        return nullptr;
    }
    return UdevDevice(udev_device_new_from_devnum(context, 'b', devno));
}

bool equals(const char* text, const char* expected) {
    return text && std::strcmp(text, expected) == 0;
}

// Buses whose devices can be plugged and unplugged while the system runs.
bool is_hotplug_bus(const char* subsystem) {
    return equals(subsystem, "usb") || equals(subsystem, "mmc") || equals(subsystem, "ieee1394") ||
           equals(subsystem, "pcmcia");
}

int hex_value(char digit) {
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    if (digit >= 'a' && digit <= 'f')
        return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F')
        return digit - 'A' + 10;
    return -1;
}

}  // namespace

bool UdevDeviceFacts::is_hotpluggable(const MountEntry& mount) {
    UdevContext context(udev_new());
    UdevDevice device = find_block_device(context.get(), mount);
    // Parents are owned by the child device: walk them without unref.
    for (udev_device* node = device.get(); node; node = udev_device_get_parent(node)) {
        const char* subsystem = udev_device_get_subsystem(node);
        if (equals(subsystem, "block") &&
            equals(udev_device_get_sysattr_value(node, "removable"), "1")) {
            return true;
        }
        if (is_hotplug_bus(subsystem)) {
            return true;
        }
    }
    return false;
}

std::string UdevDeviceFacts::label(const MountEntry& mount) {
    UdevContext context(udev_new());
    UdevDevice device = find_block_device(context.get(), mount);
    if (!device) {
        return std::string();
    }
    if (const char* encoded = udev_device_get_property_value(device.get(), "ID_FS_LABEL_ENC")) {
        return decode_udev_escapes(encoded);
    }
    const char* plain = udev_device_get_property_value(device.get(), "ID_FS_LABEL");
    return plain ? std::string(plain) : std::string();
}

std::string decode_udev_escapes(const std::string& encoded) {
    std::string decoded;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] == '\\' && i + 3 < encoded.size() && encoded[i + 1] == 'x') {
            const int high = hex_value(encoded[i + 2]);
            const int low = hex_value(encoded[i + 3]);
            if (high >= 0 && low >= 0) {
                decoded += static_cast<char>(high * 16 + low);
                i += 3;
                continue;
            }
        }
        decoded += encoded[i];
    }
    return decoded;
}

}  // namespace kestrel
