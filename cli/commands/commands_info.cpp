/*
 * Identifies the cartridge in the dumper and reports it together with the device. The record's
 * sink collects events while identify_cartridge runs, so the device and the wait are read from the
 * record only after it returns.
 */
#include "cli/commands/commands.h"
#include "cli/dat_loading.h"
#include "cli/exit_status.h"
#include "cli/output/dumper_wait_output.h"
#include "cli/output/json_output.h"
#include "cli/output/operation_record.h"
#include "cli/output/text_output.h"
#include "operations/identify/identify.h"

namespace kestrel::cli {

int run_info(const CommandLine& line, const CommandIo& io) {
    select_drive(line);
    const LoadedDats dats = load_dats_telling(line.dat_files, io);
    OperationRecord record;
    const Identification found =
        identify_cartridge(line.console, telling_dumper_waits(io, record.sink()), &dats.library);
    nlohmann::json report = {{"command", "info"}, {"console", console_name(line.console)}};
    // Tested first, so a dumper held by another program is not told as a missing one.
    if (found.dumper_in_use)
        return fail_dumper_in_use(record.still_in_use.value_or(DumperStillInUse{}), io, report);
    // The second test also guards the dereferences of record.device below.
    if (!found.device_found || !record.device)
        return io.fail(report, kNoDumper, no_dumper_message(line));

    report["device"] = device_json(*record.device);
    report["cartridge"] = identification_json(line.console, found);
    if (!io.json) {
        io.print_lines(device_lines(*record.device));
        io.print_lines(identification_lines(line.console, found));
    }
    return io.succeed(report);
}

}  // namespace kestrel::cli
