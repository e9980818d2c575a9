#pragma once
// The dumper held for one operation's whole run: against this program's other jobs by the
// device lock, against other programs by the dumper's lock file (device/dumper_lock.h).

#include <memory>
#include <mutex>

#include "device/dumper_lock.h"
#include "operations/dumper/dumper_wait.h"
#include "operations/events.h"

namespace kestrel {

enum class DumperHoldOutcome {
    Held,      // the dumper is this operation's until the hold ends
    NoDevice,  // no dumper answered (DeviceNotFound)
    InUse,     // another program held it for the whole wait (DumperStillInUse)
    Canceled,  // the wait was canceled
};

class DumperHold {
  public:
    // Holds the device, finds the dumper and takes its lock. While another program holds the
    // dumper, reports DumperInUse (again when another takes over) and waits, up to
    // wait.limit, asking wait.canceled; a dumper found again after the wait is looked for
    // anew. Where no lock folder can be had, the dumper is held against this program's
    // other jobs alone, as a drive with no identity (Platform::volume_identity) always is.
    DumperHold(const DumperWait& wait, const EventSink& events);
    ~DumperHold();
    DumperHold(const DumperHold&) = delete;
    DumperHold& operator=(const DumperHold&) = delete;

    DumperHoldOutcome outcome() const { return outcome_; }

  private:
    DumperHoldOutcome take(const DumperWait& wait, const EventSink& events);

    std::lock_guard<std::mutex> device_in_use_;
    std::unique_ptr<DumperLock> lock_;
    DumperHoldOutcome outcome_;
};

}  // namespace kestrel
