#include "operations/dumper/device_session.h"

#include <atomic>
#include <cstring>

#include "device/device_link.h"

namespace kestrel {
namespace {

// The bytes of a field that ends at its first zero byte or at its end.
std::string text_field(const void* bytes, std::size_t capacity) {
    const char* text = static_cast<const char*>(bytes);
    const void* end = std::memchr(text, 0, capacity);
    return std::string(text, end ? static_cast<const char*>(end) - text : capacity);
}

std::atomic<char> chosen_drive{0};

}  // namespace

void choose_dumper_drive(char letter) {
    chosen_drive = letter;
}

bool find_dumper(const EventSink& events) {
    // A chosen drive alone: another dumper found instead would be the wrong one.
    const char chosen = chosen_drive;
    if (find_device(static_cast<std::uint8_t>(chosen != 0 ? chosen : device_link.drive_letter)))
        return true;
    events(DeviceNotFound{});
    return false;
}

DeviceInformation device_information() {
    return {text_field(device_link.volume_label, sizeof device_link.volume_label),
            text_field(device_link.firmware_id, sizeof device_link.firmware_id)};
}

}  // namespace kestrel
