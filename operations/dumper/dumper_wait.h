#pragma once
// How long an operation waits for a dumper that another program is using, and what ends
// the wait early.

#include <chrono>

#include "operations/events.h"

namespace kestrel {

// Long enough for another program's Info or save-memory run, or most of a dump; short
// enough that a program left hanging on the dumper is named to the user soon.
constexpr std::chrono::milliseconds kDumperWait = std::chrono::seconds(60);

struct DumperWait {
    std::chrono::milliseconds limit = kDumperWait;
    CancelCheck canceled;  // asked while waiting; may be empty
};

}  // namespace kestrel
