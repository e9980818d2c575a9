/*
 * Dumps a cartridge's ROM to a named image file, or into a folder where the image is named after
 * the cartridge. Identify runs first when the size or the name depends on it; the dump then writes
 * to the given path, or to a temporary one that is renamed afterwards. Events are gathered in an
 * OperationRecord, and the report, the history entry and the exit status are built from that
 * record and the dump's result. Signals are polled through callbacks, so a stopped run still ends
 * with a message and a status.
 */
#include <algorithm>
#include <filesystem>
#include <optional>

#include "catalog/sms_catalog.h"
#include "cli/cancel_signals.h"
#include "cli/commands/commands.h"
#include "cli/dat_loading.h"
#include "cli/exit_status.h"
#include "cli/file_cause.h"
#include "cli/image_folder.h"
#include "cli/output/diagnosis_output.h"
#include "cli/output/dumper_wait_output.h"
#include "cli/output/json_output.h"
#include "cli/output/operation_record.h"
#include "cli/output/progress_bar.h"
#include "cli/output/text_output.h"
#include "device/move_file.h"
#include "operations/dump/dump.h"
#include "operations/dump/dump_history.h"
#include "operations/dumper/device_session.h"
#include "operations/identify/identify.h"
#include "operations/identify/serial_game_check.h"
#include "operations/library/image_library.h"

namespace kestrel::cli {
namespace {

// What identify learned, when the size is to be found or the image named after the
// cartridge. Sets `status` when the run ends here.
std::optional<Identification> identify_first(const CommandLine& line, bool into_folder,
                                             const DatLibrary& dats, const CommandIo& io,
                                             const CancelSignals& signals, nlohmann::json& report,
                                             int& status) {
    // A given size and a file path leave nothing to find out, so identify is skipped. `status`
    // stays as it was: this empty result is no failure.
    if (line.size && !into_folder)
        return std::nullopt;
    OperationRecord record;
    const Identification found =
        identify_cartridge(line.console, telling_dumper_waits(io, record.sink()), &dats,
                           {kDumperWait, [&signals] { return signals.caught() != 0; }});
    // A dumper in use and a stopped run are asked about before device_found, so that neither is
    // told as "no dumper found".
    if (found.dumper_in_use) {
        status = fail_dumper_in_use(record.still_in_use.value_or(DumperStillInUse{}), io, report);
        return std::nullopt;
    }
    if (found.canceled) {
        status = io.fail(report, signal_exit_status(signals.caught()),
                         "dump stopped by a signal before it began; nothing was saved");
        return std::nullopt;
    }
    if (!found.device_found || !record.device) {
        status = io.fail(report, kNoDumper, no_dumper_message(line));
        return std::nullopt;
    }
    report["device"] = device_json(*record.device);
    report["cartridge"] = identification_json(line.console, found);
    io.message(device_lines(*record.device));
    io.message(identification_lines(line.console, found));
    // The one case that sets `status` and still returns a result, so the caller must go by
    // `status` and not by whether the optional is filled. The device and cartridge are in the
    // report by now and go out with the failure.
    if (!line.size && !found.rom_size) {
        status = io.fail(report, kFailed,
                         "--size auto: the cartridge is not in the catalogue, so its ROM size is "
                         "unknown; give it with --size BYTES, NK or NM");
    }
    return found;
}

// Gives the image in the folder its name. Sets the image's path; false when it keeps its
// temporary name no longer (removed) and the run failed.
bool name_image(const CommandLine& line, const CommandIo& io, const std::string& written,
                const std::string& final_path, nlohmann::json& report, int& status) {
    // Without --force the move itself refuses a name that is taken; the exists check further down
    // only picks the message.
    if (line.force ? move_replacing(written, final_path)
                   : move_without_replacing(written, final_path) == MoveResult::Moved)
        return true;
    std::error_code error;
    const bool taken = std::filesystem::exists(std::filesystem::u8path(final_path), error);
    // The image goes too, although the cartridge was read in full: a dump that cannot get its name
    // is not kept under the temporary one.
    std::filesystem::remove(std::filesystem::u8path(written), error);
    status = io.fail(report, kFailed,
                     taken && !line.force
                         ? final_path + " exists already; nothing was saved (--force replaces it)"
                         : "the image could not be named " + final_path + "; nothing was saved");
    return false;
}

// "Settled from N re-reads of M pieces", or where the re-reads never agreed.
std::string settle_text(const OperationRecord& record) {
    // One of `settled` and `not_settled` must be set, as report_reads checks before it calls this;
    // the second is used below without a test.
    if (record.settled)
        return "Settled from " + std::to_string(record.settled->rereads) + " re-reads of " +
               std::to_string(record.settled->pieces) + " pieces";
    return "Not settled: the piece at " + hex32(record.not_settled->offset) +
           " still read differently after " + std::to_string(record.not_settled->rereads) +
           " re-reads of " + std::to_string(record.not_settled->pieces) + " pieces";
}

// What the reads said of the contacts and how the re-reads went: lines of text, or the JSON's
// "diagnosis" and "settled" objects.
void report_reads(const OperationRecord& record, const CommandIo& io, nlohmann::json& report) {
    // Both results share the key "settled"; "never_agreed_at" is there only when the re-reads did
    // not agree. With neither result the key is left out.
    if (record.settled)
        report["settled"] = {{"rereads", record.settled->rereads},
                             {"pieces", record.settled->pieces}};
    else if (record.not_settled)
        report["settled"] = {{"rereads", record.not_settled->rereads},
                             {"pieces", record.not_settled->pieces},
                             {"never_agreed_at", hex32(record.not_settled->offset)}};
    if (record.diagnosed)
        report["diagnosis"] = diagnosis_json(record.diagnosed->diagnosis);
    // The JSON values are set by now in either mode; the lines below are for text output alone.
    if (io.json)
        return;
    std::vector<std::string> lines;
    if (record.diagnosed)
        lines = diagnosis_lines(record.diagnosed->diagnosis);
    if (record.settled || record.not_settled)
        lines.push_back(settle_text(record));
    io.print_lines(lines);
}

// Two reads that agreed on an image that names a stuck line: the second read does not vouch
// for it. JSON's error is "unstable", with "reads_agree".
int stuck_line_dump(const CommandIo& io, nlohmann::json& report) {
    const std::string advice =
        "the cartridge read the same twice, but the image shows a stuck line (see the "
        "suspects); the second read does not vouch for it and nothing was saved. Clean the "
        "cartridge's contacts, reseat it and dump again";
    // In text mode the advice is the error itself. In JSON mode the error is the fixed word
    // "unstable", so the advice goes out as a message of its own.
    if (!io.json)
        return io.fail(report, kFailed, advice);
    report["unstable"] = {{"reads_agree", true}};
    io.message({"kestrel-cli: " + advice});
    return io.fail(report, kFailed, "unstable");
}

// A second read that differed: the message says how and what to do; JSON's error is
// "unstable" beside the figures.
int unstable_dump(const SecondReadDiffers& differs, const CommandIo& io, nlohmann::json& report) {
    const std::string advice =
        "the cartridge read differently the second time: " + std::to_string(differs.count) +
        (differs.count == 1 ? " byte differs" : " bytes differ") + ", the first at " +
        hex32(differs.first_offset) +
        "; nothing was saved. Clean the cartridge's contacts, reseat it and dump again";
    // As with a stuck line, JSON gets the fixed word and the message carries the advice.
    if (!io.json)
        return io.fail(report, kFailed, advice);
    report["unstable"] = {{"differing_bytes", differs.count},
                          {"first_offset", differs.first_offset}};
    io.message({"kestrel-cli: " + advice});
    return io.fail(report, kFailed, "unstable");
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
                               "; a file already there is as it was",
                           record.save_error.value_or(FileError{}));
        case DumpOutcome::Canceled:
            return io.fail(report, signal_exit_status(signal_number),
                           "dump stopped by a signal; nothing was saved");
        case DumpOutcome::Unstable:
            // Comes before the failure because the stuck-line advice refers to the suspects, which
            // are part of this output.
            report_reads(record, io, report);
            // Unstable stands for two cases. Reads that agreed, with no difference reported, mean
            // the diagnosis found a stuck line; otherwise the second read is told as different.
            if (!record.differs && record.diagnosed && record.diagnosed->reads_agree)
                return stuck_line_dump(io, report);
            return unstable_dump(record.differs.value_or(SecondReadDiffers{0, 0}), io, report);
        case DumpOutcome::DumperInUse:
            return fail_dumper_in_use(record.still_in_use.value_or(DumperStillInUse{}), io, report);
        default:
            return io.fail(report, kFailed, "the dump failed; nothing was saved");
    }
}

}  // namespace

void keep_in_history(std::optional<DumpRecord> record, const CommandIo& io) {
    // An empty record is passed over silently, so callers can hand on a dump's record without
    // testing it.
    if (!record)
        return;
    const std::filesystem::path file = default_history_file();
    FileError cause;
    // A failure here ends in a message and no status, so it cannot change the exit status of the
    // dump.
    if (!append_dump_record(file, *record, cause))
        io.message({"kestrel-cli: the dump could not be added to the history " +
                    (file.empty() ? std::string("(no data folder)") : file.u8string()) +
                    ". Cause: " + file_cause_text(cause)});
}

int run_dump(const CommandLine& line, const CommandIo& io) {
    // Must live as long as the run: the callbacks below hold a reference to it, and the failure
    // paths ask it which signal came.
    const CancelSignals signals;
    // Before identify, which is the first step here to look for the dumper.
    select_drive(line);
    nlohmann::json report = {{"command", "dump"}, {"console", console_name(line.console)}};
    const bool into_folder = names_folder(line.output_path);
    int status = kDone;
    const LoadedDats dats = load_dats_telling(line.dat_files, io);
    const std::optional<Identification> found =
        identify_first(line, into_folder, dats.library, io, signals, report, status);
    // `status` decides, not `found`: an empty `found` with kDone means that identify was not
    // needed.
    if (status != kDone)
        return status;
    // Without --size, `found` is filled here, since identify_first returns nothing only when a
    // size was given or `status` was set. A cartridge of unknown size has also ended the run
    // above, so the 0 does not become a dump size.
    const std::uint32_t size = line.size ? *line.size : found->rom_size.value_or(0);
    // A signal may have come while the DATs loaded or after identify finished, so it is asked for
    // once more before a folder is made or the dump begins.
    if (signals.caught())
        return io.fail(report, signal_exit_status(signals.caught()),
                       "dump stopped by a signal before it began; nothing was saved");

    FileError folder_error;
    // Done before the read, so that a folder that cannot be made does not cost a whole dump first.
    if (into_folder && !make_folder(line.output_path, folder_error))
        return io.fail(report, kFailed,
                       "the folder " + line.output_path + " could not be made; nothing was dumped",
                       folder_error);

    std::optional<ProgressBar> bar;
    bool second_pass = false;
    OperationRecord record;
    // The sink keeps references to `bar`, `second_pass` and `record`, so all three are declared
    // before it and live until the dump has returned.
    const EventSink events = telling_dumper_waits(io, record.sink([&](const PieceRead& piece) {
        // The first piece of the second read finishes the first read's bar and starts a new one
        // with a new start time. `second_pass` keeps this from happening again at each later
        // piece.
        if (piece.second && !second_pass) {
            second_pass = true;
            if (bar)
                bar->finish();
            io.message({"Reading the cartridge a second time to compare"});
            if (bar)
                bar.emplace(io.err, ProgressBar::Clock::now());
        }
        // The last piece may reach past the end: at offset 96 with length 64 in an image of 128
        // bytes the sum is 160, and the bar shows 128.
        if (bar)
            bar->show(std::min(piece.offset + piece.length, piece.size), piece.size,
                      ProgressBar::Clock::now());
    }));
    // Left empty when no progress is to be shown; the sink tests for that at each use.
    if (io.progress_bar)
        bar.emplace(io.err, ProgressBar::Clock::now());
    // The final name depends on what the dump verifies, which is not known yet, so an image for a
    // folder starts under a temporary name.
    const std::string written =
        into_folder ? temporary_image_path(line.output_path) : line.output_path;
    io.message({"Dumping " + size_text(size) + " to " + (into_folder ? "the folder " : "") +
                line.output_path});

    DumpRequest request{line.console, size, written, [&signals] { return signals.caught() != 0; }};
    // Only a pointer is handed over; `dats` has to outlive the dump.
    request.dats = &dats.library;
    request.second_read = line.second_read;
    // The mapper Info found; without an Info, the dump finds it on an SMS cartridge.
    request.sms_mapper = found ? std::optional<SmsMapper>(found->sms_mapper) : std::nullopt;
    // NAME.zip: a TorrentZip archive whose entry, unless a DAT names it, is NAME and the
    // console's extension.
    if (!into_folder && names_zip_archive(line.output_path))
        request.archive_entry = image_entry_name(
            line.console, std::filesystem::u8path(line.output_path).stem().u8string());
    // Kept apart from `record` because it decides the "incomplete" flag in the report below.
    std::optional<CartridgeNotWhollyReachable> reach;
    // Two kinds of event are told here, and every event is then passed on to `events`. Without
    // that last step `record` would stay empty and the bar would not move.
    const DumpResult result = dump_rom(request, [&](const Event& event) {
        if (const auto* mapper = std::get_if<SmsMapperFound>(&event))
            io.message({std::string("Mapper: ") + sms_mapper_name(mapper->mapper)});
        if (const auto* part = std::get_if<CartridgeNotWhollyReachable>(&event)) {
            reach = *part;
            io.message({unreachable_line(part->part, part->declared)});
        }
        events(event);
    });
    if (bar)
        bar->finish();
    // A dump reports no DeviceInformation of its own; the link holds the drive it read.
    if (result.outcome != DumpOutcome::NoDevice)
        report["device"] = device_json(record.device ? *record.device : device_information());
    std::optional<DumpRecord> history = result.record;
    // A dump that was not saved can have a record too, and it goes into the history before the
    // failure is told.
    if (result.outcome != DumpOutcome::Saved) {
        keep_in_history(history, io);
        return failed_dump(result, record, line, io, report, signals.caught());
    }

    SavedImage image;
    image.path = written;
    // The size the dump itself reported goes before the one asked for, which stands in only when
    // none was reported.
    image.size = record.dump_size.value_or(size);
    image.hashes = result.hashes;
    image.checksum = record.checksum;
    if (history)
        image.entry = history->entry;
    if (into_folder) {
        // `found` is filled here, because a folder as the output makes identify run even when
        // --size was given.
        image.path = image_path_in(line.output_path, line.console,
                                   image_title(line.console, record.verified, found));
        const bool named = name_image(line, io, written, image.path, report, status);
        // The dump ran under the temporary name, so the record gets the final path now. It is made
        // absolute so that it does not depend on the folder the program was started in; if that
        // fails, the path stays as given.
        if (history) {
            std::error_code error;
            const std::filesystem::path absolute =
                std::filesystem::absolute(std::filesystem::u8path(image.path), error);
            history->path = error ? image.path : absolute.u8string();
            // The read went well but no image is left, so the record must not stand as a saved
            // dump.
            if (!named) {
                history->outcome = RecordedOutcome::Failed;
                history->failure = "not_named";
            }
        }
        // Waits until the naming is over, because the record needs the final path and outcome. It
        // comes before the return, so a dump that could not be named is in the history too.
        keep_in_history(history, io);
        if (!named)
            return status;
    } else {
        keep_in_history(history, io);
    }
    // The event carries an index into sms_catalog and whether the image matched that entry.
    // Without the event the image's catalogue fields keep their defaults.
    if (record.catalog_image) {
        image.catalog_crc = sms_catalog[record.catalog_image->index].image_crc;
        image.catalog_crc_matches = record.catalog_image->matches;
    }
    image.verified = record.verified;
    image.conflicts = record.conflicts;
    image.witness = record.witness.value_or(DumpWitness::Nothing);
    // The check compares with the serial that identify found, so it is left out when identify did
    // not run.
    if (found)
        image.not_the_serials_game = serial_game_not_dumped(found->dat_serial, record.verified);
    report_reads(record, io, report);
    report["image"] = saved_image_json(image);
    // True only when the part out of reach is ROM past 4 MiB. Another unreachable part was told as
    // a message during the dump but does not make the image incomplete.
    report["image"]["incomplete"] = reach && reach->part == MdUnreachable::RomPast4MiB;
    if (!io.json)
        io.print_lines(saved_image_lines(image));
    return io.succeed(report);
}

}  // namespace kestrel::cli
