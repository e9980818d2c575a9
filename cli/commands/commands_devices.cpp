/*
 * Lists the drives that hold a dumper, as text lines or JSON, and ends with the no-dumper status
 * instead of an empty list when there are none.
 */
#include "cli/commands/commands.h"
#include "cli/exit_status.h"
#include "cli/output/json_output.h"
#include "cli/output/text_output.h"
#include "operations/dumper/dumper_drives.h"

namespace kestrel::cli {

int run_devices(const CommandLine& line, const CommandIo& io) {
    const std::vector<DumperDrive> drives = list_dumper_drives();
    nlohmann::json report = {{"command", "devices"}, {"drives", drives_json(drives)}};
    if (drives.empty())
        return io.fail(report, kNoDumper, no_dumper_message(line));
    if (!io.json)
        io.print_lines(drive_lines(drives));
    return io.succeed(report);
}

}  // namespace kestrel::cli
