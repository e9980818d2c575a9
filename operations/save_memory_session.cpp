#include "operations/save_memory_session.h"

#include <variant>

#include "device/device_link.h"
#include "operations/device_session.h"

namespace kestrel {

SaveMemorySession::SaveMemorySession(Console console, const MdSaveSettings& settings,
                                     const SaveMemoryEventSink& events)
    : device_in_use_(device_lock()) {
    if (!find_dumper([&events](const Event& event) {
            if (std::holds_alternative<DeviceNotFound>(event))
                events(DeviceNotFound{});
        })) {
        outcome_ = SaveMemoryOutcome::NoDevice;
        return;
    }
    if (console == Console::SMS)
        sms_.emplace();
    bool read_failed = false;
    place_ = locate_save_memory(console, settings, sms(), [&](const SaveMemoryEvent& event) {
        read_failed = read_failed || std::holds_alternative<SaveReadFailed>(event);
        events(event);
    });
    if (!place_)
        outcome_ = read_failed ? SaveMemoryOutcome::ReadFailed : SaveMemoryOutcome::NoSaveMemory;
}

}  // namespace kestrel
