/*
 * Tells the user that another program holds the dumper, first while a run waits for it and then,
 * if the wait runs out, as the run's failure. Both telling_dumper_waits overloads wrap a sink: the
 * wrapper reports a DumperInUse event through tell and then hands every event on unchanged, that
 * one included.
 */
#include "cli/output/dumper_wait_output.h"

#include <string>
#include <utility>

#include "cli/exit_status.h"

namespace kestrel::cli {
namespace {

// Process id 0 stands for an unknown holder, and the program's name is then not used.
std::string holder_text(const std::string& program, std::int64_t process_id) {
    if (process_id == 0)
        return "another program";
    return program + " (process " + std::to_string(process_id) + ")";
}

// Whole seconds, rounded up.
long long seconds(std::chrono::milliseconds wait) {
    // 1500 ms gives 2499 / 1000 = 2 s, while 2000 ms stays 2 s.
    return (wait.count() + 999) / 1000;
}

void tell(const CommandIo& io, const DumperInUse& in_use) {
    io.message({"kestrel-cli: the dumper is in use by " +
                holder_text(in_use.program, in_use.process_id) + "; waiting for it, up to " +
                std::to_string(seconds(in_use.wait)) + " s (Ctrl-C stops)"});
}

}  // namespace

EventSink telling_dumper_waits(const CommandIo& io, EventSink sink) {
    // `io` is captured by reference and must outlive the returned sink; the inner sink is moved in
    // and owned by it.
    return [&io, sink = std::move(sink)](const Event& event) {
        if (const auto* in_use = std::get_if<DumperInUse>(&event))
            tell(io, *in_use);
        sink(event);
    };
}

SaveMemoryEventSink telling_dumper_waits(const CommandIo& io, SaveMemoryEventSink sink) {
    return [&io, sink = std::move(sink)](const SaveMemoryEvent& event) {
        if (const auto* in_use = std::get_if<DumperInUse>(&event))
            tell(io, *in_use);
        sink(event);
    };
}

int fail_dumper_in_use(const DumperStillInUse& still, const CommandIo& io, nlohmann::json& report) {
    // JSON gets "holder" only when the process is known.
    if (still.process_id != 0)
        report["holder"] = {{"program", still.program}, {"process_id", still.process_id}};
    return io.fail(report, kDumperInUse,
                   "the dumper is still in use by " + holder_text(still.program, still.process_id) +
                       " after " + std::to_string(seconds(still.waited)) + " s; nothing was done");
}

}  // namespace kestrel::cli
