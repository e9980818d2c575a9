#include <algorithm>
#include <optional>

#include "catalog/sms_catalog.h"
#include "cli/cancel_signals.h"
#include "cli/commands.h"
#include "cli/exit_status.h"
#include "cli/json_output.h"
#include "cli/operation_record.h"
#include "cli/progress_bar.h"
#include "cli/text_output.h"
#include "operations/device_session.h"
#include "operations/dump.h"
#include "operations/identify.h"

namespace kestrel::cli {
namespace {

// The size to dump: the one given, or the one identify finds. Sets `status` and returns
// none when there is none to dump.
std::optional<std::uint32_t> dump_size(const CommandLine& line, const CommandIo& io,
                                       nlohmann::json& report, int& status) {
    if (line.size)
        return line.size;
    OperationRecord record;
    const Identification found = identify_cartridge(line.console, record.sink());
    if (!found.device_found || !record.device) {
        status = io.fail(report, kNoDumper, no_dumper_message(line));
        return std::nullopt;
    }
    report["device"] = device_json(*record.device);
    report["cartridge"] = identification_json(line.console, found);
    io.message(device_lines(*record.device));
    io.message(identification_lines(line.console, found));
    if (!found.rom_size) {
        status = io.fail(report, kFailed,
                         "--size auto: the cartridge is not in the catalogue, so its ROM size is "
                         "unknown; give it with --size BYTES, NK or NM");
    }
    return found.rom_size;
}

// The failure a dump that did not save ended with. Outcomes the core may add later end as a
// plain failure.
int failed_dump(const DumpResult& result, const OperationRecord& record, const CommandLine& line,
                const CommandIo& io, nlohmann::json& report, int signal_number) {
    switch (result.outcome) {
        case DumpOutcome::NoDevice:
            return io.fail(report, kNoDumper, no_dumper_message(line));
        case DumpOutcome::OutOfMemory:
            return io.fail(report, kFailed, "not enough memory for the image; nothing was saved");
        case DumpOutcome::ReadFailed:
            return io.fail(report, kFailed,
                           "reading the cartridge failed at " +
                               hex32(record.failed_at.value_or(0)) + "; nothing was saved");
        case DumpOutcome::SaveFailed:
            return io.fail(report, kFailed,
                           "the image could not be saved to " + line.output_path +
                               "; a file already there is as it was");
        case DumpOutcome::Unstable:
            return io.fail(report, kFailed,
                           "the cartridge read differently the second time; clean its contacts "
                           "and dump again. Nothing was saved");
        case DumpOutcome::Canceled:
            return io.fail(report, signal_exit_status(signal_number),
                           "dump stopped by a signal; nothing was saved");
        default:
            return io.fail(report, kFailed, "the dump failed; nothing was saved");
    }
}

}  // namespace

int run_dump(const CommandLine& line, const CommandIo& io) {
    const CancelSignals signals;
    select_drive(line);
    nlohmann::json report = {{"command", "dump"}, {"console", console_name(line.console)}};
    int status = kDone;
    const std::optional<std::uint32_t> size = dump_size(line, io, report, status);
    if (!size)
        return status;
    if (signals.caught())
        return io.fail(report, signal_exit_status(signals.caught()),
                       "dump stopped by a signal before it began; nothing was saved");

    std::optional<ProgressBar> bar;
    OperationRecord record;
    const EventSink events = record.sink([&](const PieceRead& piece) {
        if (bar)
            bar->show(std::min(piece.offset + piece.length, piece.size), piece.size,
                      ProgressBar::Clock::now());
    });
    if (io.progress_bar)
        bar.emplace(io.err, ProgressBar::Clock::now());
    io.message({"Dumping " + size_text(*size) + " to " + line.output_path});

    const DumpRequest request{line.console, *size, line.output_path,
                              [&signals] { return signals.caught() != 0; }};
    const DumpResult result = dump_rom(request, events);
    if (bar)
        bar->finish();
    // A dump reports no DeviceInformation of its own; the link holds the drive it read.
    if (result.outcome != DumpOutcome::NoDevice)
        report["device"] = device_json(record.device ? *record.device : device_information());
    if (result.outcome != DumpOutcome::Saved)
        return failed_dump(result, record, line, io, report, signals.caught());

    SavedImage image{line.output_path, *size, result.crc, record.checksum, std::nullopt, false};
    if (record.catalog_image) {
        image.catalog_crc = sms_catalog[record.catalog_image->index].image_crc;
        image.catalog_crc_matches = record.catalog_image->matches;
    }
    report["image"] = saved_image_json(image);
    if (!io.json)
        io.print_lines(saved_image_lines(image));
    return io.succeed(report);
}

}  // namespace kestrel::cli
