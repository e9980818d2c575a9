/*
 * Starts a session in steps: hold the dumper, take RAM access on SMS, locate the save memory. A
 * step that fails sets the outcome and leaves the place empty. When all succeed, the outcome keeps
 * its initial Done.
 */
#include "operations/saves/save_memory_session.h"

#include <variant>

namespace kestrel {
namespace {

// The events of finding and holding the dumper, as save-memory events.
EventSink hold_events(const SaveMemoryEventSink& events) {
    // Captures the sink by reference, so the sink must outlive the returned handler; other kinds
    // of event are dropped.
    return [&events](const Event& event) {
        if (std::holds_alternative<DeviceNotFound>(event))
            events(DeviceNotFound{});
        else if (const auto* in_use = std::get_if<DumperInUse>(&event))
            events(*in_use);
        else if (const auto* still = std::get_if<DumperStillInUse>(&event))
            events(*still);
    };
}

}  // namespace

SaveMemorySession::SaveMemorySession(Console console, const MdSaveSettings& settings,
                                     const DumperWait& wait, const SaveMemoryEventSink& events)
    : dumper_(wait, hold_events(events)) {
    switch (dumper_.outcome()) {
        case DumperHoldOutcome::Held:
            break;
        case DumperHoldOutcome::NoDevice:
            outcome_ = SaveMemoryOutcome::NoDevice;
            return;
        case DumperHoldOutcome::InUse:
            outcome_ = SaveMemoryOutcome::DumperInUse;
            return;
        case DumperHoldOutcome::Canceled:
            // hold_events passes on no cancel event, so it is sent here.
            events(SaveMemoryCanceled{});
            outcome_ = SaveMemoryOutcome::Canceled;
            return;
    }
    // Must come before the search, which gets the access through sms().
    if (console == Console::SMS)
        sms_.emplace();
    // An empty place alone does not tell a failed read from no save memory, so the events passing
    // through are watched for SaveReadFailed.
    bool read_failed = false;
    place_ = locate_save_memory(console, settings, sms(), [&](const SaveMemoryEvent& event) {
        read_failed = read_failed || std::holds_alternative<SaveReadFailed>(event);
        events(event);
    });
    if (!place_)
        outcome_ = read_failed ? SaveMemoryOutcome::ReadFailed : SaveMemoryOutcome::NoSaveMemory;
}

}  // namespace kestrel
