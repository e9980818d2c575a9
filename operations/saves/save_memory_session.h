#pragma once
// What Read SRAM and Write SRAM share before they move a byte: the dumper found and held, SMS RAM
// access held, and the save memory located.

#include <optional>

#include "operations/dumper/dumper_hold.h"
#include "operations/saves/save_memory_location.h"
#include "operations/saves/save_memory_result.h"
#include "operations/saves/sms_ram_access.h"

namespace kestrel {

class SaveMemorySession {
  public:
    // Finds and holds the dumper (waiting for another program as `wait` says), then finds
    // the save memory; `outcome` says what stopped it.
    SaveMemorySession(Console console, const MdSaveSettings& settings, const DumperWait& wait,
                      const SaveMemoryEventSink& events);

    // The save memory; none when the session could not start (then see outcome()).
    const std::optional<SaveMemoryPlace>& place() const { return place_; }
    SaveMemoryOutcome outcome() const { return outcome_; }
    // The RAM access on SMS, null on MD.
    SmsRamAccess* sms() { return sms_ ? &*sms_ : nullptr; }

  private:
    DumperHold dumper_;
    std::optional<SmsRamAccess> sms_;  // put back before the device is let go
    std::optional<SaveMemoryPlace> place_;
    SaveMemoryOutcome outcome_ = SaveMemoryOutcome::Done;
};

}  // namespace kestrel
