/*
 * Lists the recorded dumps: it reads the history file, prints the records as text or gathers them
 * as JSON, and ends through io.fail or io.succeed with one report. An unreadable history fails the
 * run, while damaged lines are only counted and told.
 */
#include "cli/commands/commands.h"
#include "cli/exit_status.h"
#include "cli/output/history_output.h"
#include "operations/dump/dump_history.h"

namespace kestrel::cli {

int run_history(const CommandLine& line, const CommandIo& io) {
    const std::filesystem::path file = default_history_file();
    const DumpHistory history = read_dump_history(file);
    nlohmann::json report = {
        {"command", "history"},
        {"file", file.empty() ? nlohmann::json(nullptr) : nlohmann::json(file.u8string())}};
    if (!history.readable)
        return io.fail(report, kFailed, "the history " + file.u8string() + " cannot be read");
    // A last of 0 shows the whole history. Any other value is an upper bound counted from the
    // front of the list, so 5 over 3 dumps shows 3.
    const std::size_t shown =
        line.last == 0 ? history.dumps.size() : std::min(line.last, history.dumps.size());
    nlohmann::json dumps = nlohmann::json::array();
    for (std::size_t i = 0; i < shown; ++i) {
        dumps.push_back(dump_record_json(history.dumps[i]));
        if (!io.json) {
            if (i > 0)
                io.print_lines({""});
            io.print_lines(dump_record_lines(history.dumps[i]));
        }
    }
    if (!io.json && history.dumps.empty())
        io.print_lines({"No dumps yet"});
    if (history.damaged_lines != 0)
        io.message({"kestrel-cli: " + std::to_string(history.damaged_lines) +
                    (history.damaged_lines == 1 ? " damaged line" : " damaged lines") + " of " +
                    file.u8string() + " skipped"});
    report["dumps"] = dumps;
    report["damaged_lines"] = history.damaged_lines;
    return io.succeed(report);
}

}  // namespace kestrel::cli
