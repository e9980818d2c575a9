#include "cli/commands/commands.h"
#include "cli/dat_loading.h"
#include "cli/exit_status.h"
#include "cli/output/json_output.h"
#include "cli/output/text_output.h"

namespace kestrel::cli {

int run_dats(const CommandLine& line, const CommandIo& io) {
    const LoadedDats dats = load_dats(line.dat_files);
    nlohmann::json report = dat_library_json(dats.folder, dats.library);
    report["command"] = "dats";
    if (!io.json)
        io.print_lines(dat_library_lines(dats.folder, dats.library));
    // A DAT the user names and cannot have is a failure; the folder's are only listed.
    if (const std::optional<std::string> unread = unread_named_dats(line.dat_files, dats.library))
        return io.fail(report, kFailed, *unread);
    return io.succeed(report);
}

}  // namespace kestrel::cli
