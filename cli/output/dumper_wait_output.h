#pragma once
// What kestrel-cli says of a dumper that another program holds: the wait on standard error
// as it begins, and the failure when the wait runs out.

#include <nlohmann/json.hpp>

#include "cli/command_io.h"
#include "operations/events.h"
#include "operations/saves/save_memory_events.h"

namespace kestrel::cli {

// `sink`, with each wait for the dumper told on `io.err` as it begins.
EventSink telling_dumper_waits(const CommandIo& io, EventSink sink);
SaveMemoryEventSink telling_dumper_waits(const CommandIo& io, SaveMemoryEventSink sink);

// Ends a run whose dumper another program held for the whole wait (kDumperInUse); JSON
// names the holder beside the error.
int fail_dumper_in_use(const DumperStillInUse& still, const CommandIo& io, nlohmann::json& report);

}  // namespace kestrel::cli
