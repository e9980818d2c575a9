#include "operations/dumper/dumper_hold.h"

#include <algorithm>
#include <thread>

#include "device/device_link.h"
#include "device/platform.h"
#include "operations/dumper/device_session.h"

namespace kestrel {
namespace {

using Clock = std::chrono::steady_clock;

// How often a waiting program tries the lock again.
constexpr std::chrono::milliseconds kRetry{100};
// A holder writes its name just after taking the lock; the wait is told without it only
// when the file still says nothing after this many tries.
constexpr int kTriesBeforeNameless = 3;

// The volume name of the drive the link found, shared by every program that finds it.
std::string found_volume_identity() {
    const char root[3] = {device_link.drive_letter, ':', '\0'};
    return platform().volume_identity(root);
}

}  // namespace

DumperHold::DumperHold(const DumperWait& wait, const EventSink& events)
    : device_in_use_(device_lock()), outcome_(take(wait, events)) {}

DumperHold::~DumperHold() = default;

DumperHoldOutcome DumperHold::take(const DumperWait& wait, const EventSink& events) {
    if (!find_dumper(events))
        return DumperHoldOutcome::NoDevice;
    const std::string identity = found_volume_identity();
    if (identity.empty())
        return DumperHoldOutcome::Held;
    lock_ = std::make_unique<DumperLock>(identity);

    const Clock::time_point deadline = Clock::now() + wait.limit;
    DumperLockHolder told;  // the holder the user was told of
    bool said = false;
    for (int tries = 1;; ++tries) {
        DumperLockHolder holder;
        const DumperLock::Attempt attempt = lock_->try_take(&holder);
        if (attempt == DumperLock::Attempt::Unavailable) {
            lock_.reset();
            return DumperHoldOutcome::Held;
        }
        if (attempt == DumperLock::Attempt::Taken) {
            // The dumper may have gone, or come back on another drive, while another program
            // used it.
            if (tries > 1 && !find_dumper(events))
                return DumperHoldOutcome::NoDevice;
            return DumperHoldOutcome::Held;
        }
        const bool named = holder.process_id != 0;
        if ((!said && (named || tries >= kTriesBeforeNameless)) ||
            (said && named && holder.process_id != told.process_id)) {
            events(DumperInUse{holder.program, holder.process_id, wait.limit});
            told = holder;
            said = true;
        }
        if (wait.canceled && wait.canceled())
            return DumperHoldOutcome::Canceled;
        const Clock::time_point now = Clock::now();
        if (now >= deadline) {
            if (!named)
                holder = told;
            events(DumperStillInUse{holder.program, holder.process_id, wait.limit});
            return DumperHoldOutcome::InUse;
        }
        std::this_thread::sleep_for(std::min<Clock::duration>(kRetry, deadline - now));
    }
}

}  // namespace kestrel
