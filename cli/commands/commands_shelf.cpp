/*
 * Archives cartridges one after another in one session: wait for a dumper, identify and dump the
 * cartridge, store the image, keep its save memory, print one line and go round again. run_shelf
 * owns what the session borrows and hands shelve_cartridge callbacks for the size question, the
 * title and cancelling. ShelfSession takes typed lines and looks at the dumpers in turn; its
 * `ended` flag carries a q from the size question back to the main wait. The text helpers build
 * the one line from the results and that cartridge's records. A caught signal, or else the tally,
 * decides the exit status.
 */
#include <algorithm>
#include <chrono>
#include <optional>
#include <string>

#include "cli/cancel_signals.h"
#include "cli/commands/commands.h"
#include "cli/dat_loading.h"
#include "cli/exit_status.h"
#include "cli/file_cause.h"
#include "cli/image_folder.h"
#include "cli/line_reader.h"
#include "cli/output/diagnosis_output.h"
#include "cli/output/dumper_wait_output.h"
#include "cli/output/hash_cache_output.h"
#include "cli/output/operation_record.h"
#include "cli/output/report_values.h"
#include "cli/output/save_memory_record.h"
#include "cli/output/text_output.h"
#include "cli/size_argument.h"
#include "operations/dump/dump_history.h"
#include "operations/dumper/dumper_watch.h"
#include "operations/saves/save_vault.h"
#include "operations/shelf/shelf.h"

namespace kestrel::cli {
namespace {

// How often the wait looks at the drives and at Ctrl-C.
constexpr std::chrono::milliseconds kLookInterval{250};

// The session's lines and the dumper's comings and goings.
struct ShelfSession {
    // The references and the reader pointer are borrowed: run_shelf keeps their objects alive
    // longer than the session. It also fills the members by position, so their order here matters.
    const CommandIo& io;
    const CancelSignals& signals;
    LineReader* reader;  // none: no standard input
    DumperWatch watch;
    // Once set it is not cleared, so a q typed at the size question also ends the next wait.
    bool ended = false;  // q, the end of input or a signal

    // Waits for a dumper with the next cartridge (see NextCartridgeWait); false when the
    // session ends instead. `first`: the first cartridge needs no Enter, only a dumper.
    // `again`: the cartridge before gave no image, and may be dumped again.
    bool wait_for_cartridge(bool first, bool again);
    // The size the user types for a cartridge whose size nothing states; none to leave it.
    std::optional<std::uint32_t> ask_size(Console console);

  private:
    // The next line typed, waiting one look interval; sets `ended` on q or the end.
    std::optional<std::string> take_line();
};

std::optional<std::string> ShelfSession::take_line() {
    // Without input the first call ends the session. One cartridge can still be dumped, if the
    // first wait is ready before its loop asks for a line.
    if (!reader) {
        ended = true;
        return std::nullopt;
    }
    std::string line;
    // This wait of up to one look interval is what paces the loops that call take_line; they have
    // no sleep of their own.
    switch (reader->next(kLookInterval, line)) {
        case LineReader::Got::Line:
            if (line == "q" || line == "Q")
                ended = true;
            // An empty line comes back as an engaged optional holding "", so a bare Enter differs
            // from nothing typed. Callers must test the optional before its text.
            return ended ? std::nullopt : std::optional<std::string>(line);
        case LineReader::Got::End:
            ended = true;
            return std::nullopt;
        case LineReader::Got::Nothing:
            break;
    }
    return std::nullopt;
}

bool ShelfSession::wait_for_cartridge(bool first, bool again) {
    // The result is dropped: the wait takes its starting list from dumpers(), and only changes
    // reported from here on reach saw().
    watch.changes();
    NextCartridgeWait wait(watch.dumpers());
    if (first)
        wait.ask();
    if (wait.ready())
        return true;
    io.message({first   ? "Waiting for the dumper (q and Enter stops)"
                : again ? "Press Enter to dump this cartridge again, or put in the next cartridge "
                          "and press Enter, or unplug the dumper and plug it in again (q and "
                          "Enter stops)"
                        : "Put in the next cartridge and press Enter, or unplug the dumper and "
                          "plug it in again (q and Enter stops)"});
    // The first prompt already says that the dumper is awaited, so only later waits may add that
    // message, and each at most once.
    bool told_missing = first;
    while (!signals.caught()) {
        // Any line counts as the Enter asked for, whatever its text, because the optional is
        // tested and not the string.
        if (take_line())
            wait.ask();
        // Must follow take_line, which returns none both for an ended session and for a quiet
        // interval; only the flag tells them apart.
        if (ended)
            return false;
        if (const auto dumpers = watch.changes())
            wait.saw(*dumpers);
        if (wait.ready())
            return true;
        if (!told_missing && !wait.dumper_there()) {
            told_missing = true;
            io.message({"Waiting for the dumper"});
        }
    }
    return false;
}

// Returns none in three cases: an empty line, an ended session or a caught signal. A line that
// does not parse is answered with a message and the question stays open.
std::optional<std::uint32_t> ShelfSession::ask_size(Console console) {
    io.message(
        {"Nothing states this cartridge's ROM size. Type its size (BYTES, NK or NM) and "
         "Enter to dump it, or an empty line to leave it"});
    while (!signals.caught()) {
        const std::optional<std::string> line = take_line();
        if (ended)
            return std::nullopt;
        // Nothing was typed within the interval: go round to look at the signals again, without
        // repeating the question.
        if (!line)
            continue;
        if (line->empty())
            return std::nullopt;
        if (const std::optional<std::uint32_t> size = parse_size_argument(*line, console))
            return size;
        io.message({"\"" + *line + "\" is not a ROM size: give bytes, NK or NM, or an empty line"});
    }
    return std::nullopt;
}

// What vouched for the image, as the verdict says it.
std::string vouched_text(const ShelfResult& result) {
    // A result without a witness reads as "not verified", with the text for Nothing. The DAT's
    // name is added only when the DAT is the witness, even if `verified` is filled in for another
    // one.
    const DumpWitness witness = result.witness.value_or(DumpWitness::Nothing);
    std::string text = witness_verifies(witness)
                           ? "verified by " + witness_text(witness)
                           : "not verified: vouched for by " + witness_text(witness);
    if (witness == DumpWitness::Dat && result.verified)
        text += " (" + result.verified->dat_name + ")";
    return text;
}

// Why a dump saved nothing, with the contacts the reads point at.
std::string dump_failure_text(const ShelfResult& result, const OperationRecord& record) {
    std::string text;
    switch (result.dump.outcome) {
        case DumpOutcome::OutOfMemory:
            return "not enough memory for the image";
        case DumpOutcome::ReadFailed:
            return "reading the cartridge failed at " + hex32(record.failed_at.value_or(0));
        case DumpOutcome::SaveFailed:
            return "the image could not be written in the library. Cause: " +
                   file_cause_text(record.save_error.value_or(FileError{}));
        case DumpOutcome::Unstable:
            // Unstable has two causes: a second read that differed, for which `differs` holds the
            // count, or else a stuck line. With a count of 12 the text starts "the cartridge read
            // differently the second time (12 bytes differ)"; the diagnosis's advice follows if
            // there is one.
            text = record.differs ? "the cartridge read differently the second time (" +
                                        std::to_string(record.differs->count) + " bytes differ)"
                                  : "the image shows a stuck line";
            if (record.diagnosed)
                text += "; " + advice_text(record.diagnosed->diagnosis);
            return text;
        default:
            return "the dump failed";
    }
}

// The cartridge's one line.
std::string verdict_line(const ShelfResult& result, const OperationRecord& record) {
    // There is no default, so a compiler that warns about unhandled enumerators can point here
    // when an outcome is added. The return after the switch serves values outside the list.
    switch (result.outcome) {
        case ShelfOutcome::Stored:
            return "Stored " + result.path + ", " + vouched_text(result);
        case ShelfOutcome::AlreadyThere:
            return "Already there: " + result.path + ", " + vouched_text(result) +
                   "; nothing stored";
        case ShelfOutcome::NoDumper:
            return "Failed: no dumper found";
        case ShelfOutcome::DumperInUse:
            return "Failed: another program kept the dumper";
        case ShelfOutcome::SizeNotGiven:
            return "Not dumped: nothing states the cartridge's size and none was given";
        case ShelfOutcome::DumpFailed:
            return "Failed: " + dump_failure_text(result, record) + "; nothing stored";
        case ShelfOutcome::NotStored:
            return "Failed: the image could not be named in the library; nothing stored";
        case ShelfOutcome::LibraryMissing:
            return "Failed: the library folder could not be made. Cause: " +
                   file_cause_text(result.library_error);
        case ShelfOutcome::Canceled:
            return "Stopped by a signal; nothing stored";
    }
    return "Failed";
}

// What became of the cartridge's save memory, after its verdict; empty when none was read.
std::string save_text(const std::optional<SaveMemoryResult>& save, const SaveMemoryRecord& record) {
    // Each text starts with "; " because run_shelf joins it straight onto the verdict, as in
    // "Already there: a.md, verified by ...; nothing stored; no save memory".
    if (!save)
        return {};
    switch (save->outcome) {
        case SaveMemoryOutcome::Done:
            return "; save kept in the vault as version " + save->version;
        case SaveMemoryOutcome::Unstable:
            return "; save kept in the vault as version " + save->version + ", marked unstable: " +
                   std::to_string(record.reads ? record.reads->unsettled_bytes : 0) +
                   " bytes never read the same";
        case SaveMemoryOutcome::NoSaveMemory:
            return "; no save memory";
        case SaveMemoryOutcome::VaultFailed:
            return "; the save could not be kept in the vault. Cause: " +
                   file_cause_text(record.file_error.value_or(FileError{}));
        case SaveMemoryOutcome::Canceled:
            return "; save not read: stopped by a signal";
        default:
            return "; the save memory could not be read";
    }
}

}  // namespace

int run_shelf(const CommandLine& line, const CommandIo& io) {
    // Made before the DATs are loaded and declared first, so it outlives the session and the
    // callbacks that refer to it.
    const CancelSignals signals;
    const LoadedDats dats = load_dats_telling(line.dat_files, io);
    std::optional<LineReader> reader;
    if (io.input)
        reader.emplace(*io.input);
    // The pointer goes into the optional above, so `reader` must not be filled again or destroyed
    // while the session lives. The last braces start the dumper watch; `ended` keeps its default.
    ShelfSession session{io, signals, reader ? &*reader : nullptr, {}};
    ShelfTally tally;
    // The images already in the library are known again without being read.
    const std::unique_ptr<HashCache> cache = open_hash_cache(io);

    bool failed = false;  // the cartridge before gave no image
    for (bool first = true; session.wait_for_cartridge(first, failed); first = false) {
        // Both records are new for each cartridge, so an address, a count or an error from the one
        // before cannot appear in this one's line.
        OperationRecord record;
        ShelfRequest request;
        request.console = line.console;
        request.library = line.output_path;
        request.form = line.zip ? ImageForm::TorrentZip : ImageForm::Plain;
        request.dats = &dats.library;
        request.hash_cache = cache.get();
        request.canceled = [&signals] { return signals.caught() != 0; };
        // The callback refers to this round's `record` and to the session, so the request must not
        // be kept beyond the round. The device and identification lines are printed first, to help
        // the person choose a size.
        request.confirm_size = [&](const Identification& found) {
            if (record.device)
                io.message(device_lines(*record.device));
            // Its last line tells a dump to give --size; here the question follows instead.
            std::vector<std::string> lines = identification_lines(line.console, found);
            // rfind with position 0 matches only at the start of the text, so a line that mentions
            // "ROM size:" further on stays.
            lines.erase(std::remove_if(lines.begin(), lines.end(),
                                       [](const std::string& text) {
                                           return text.rfind("ROM size:", 0) == 0;
                                       }),
                        lines.end());
            io.message(lines);
            return session.ask_size(line.console);
        };
        request.title = [&](const Identification& found,
                            const std::optional<DatVerified>& verified) {
            return image_title(line.console, verified, found);
        };
        io.message({"Identifying and dumping the cartridge"});
        const ShelfResult result =
            shelve_cartridge(request, telling_dumper_waits(io, record.sink()));
        // Runs ahead of shelve_save, which is given the history file, so this dump's record has
        // been handed over by then.
        keep_in_history(result.dump.record, io);
        tally.count(result);
        // Chooses the next prompt: after a cartridge without a kept image, the person is offered
        // to dump the same one again.
        failed = !image_kept(result.outcome);
        SaveMemoryRecord save_record;
        // Called whatever the dump's outcome was; it returns none when there is no save to tell
        // of, and save_text then adds nothing.
        const std::optional<SaveMemoryResult> save =
            shelve_save(result, line.console, default_save_vault_folder(), default_history_file(),
                        request.canceled, save_record.sink());
        io.print_lines({verdict_line(result, record) + save_text(save, save_record)});
        // Checked after the verdict is printed, so the last cartridge still gets its line. A
        // missing library ends the session because every round uses the same folder.
        if (result.outcome == ShelfOutcome::Canceled ||
            result.outcome == ShelfOutcome::LibraryMissing)
            break;
    }
    // Verified counts the images already there too: it follows both.
    io.print_lines({"Shelf: " + std::to_string(tally.dumped) + " dumped, " +
                    std::to_string(tally.already_there) + " already there, " +
                    std::to_string(tally.verified) + " of them verified, " +
                    std::to_string(tally.failed) + " failed"});
    // A signal takes precedence over the tally, even if every cartridge went well. After a q or
    // the end of input, the failures alone decide.
    if (signals.caught())
        return signal_exit_status(signals.caught());
    return tally.failed == 0 ? kDone : kFailed;
}

}  // namespace kestrel::cli
