/*
 * Reads a cartridge's save memory into a file and the vault, or writes a file or a vault version
 * to the cartridge. Both commands fill a request, run the operation with a SaveMemoryRecord
 * collecting its events and SaveProgress drawing the bar, then turn outcome and record into a JSON
 * report, printed lines and an exit status. Failures common to both go through shared_failure
 * first; each command's own switch handles the rest. Writing first needs a confirmation, before
 * the drive is selected or the cartridge touched.
 */
#include <algorithm>
#include <cctype>
#include <optional>

#include "cli/cancel_signals.h"
#include "cli/commands/commands.h"
#include "cli/exit_status.h"
#include "cli/output/dumper_wait_output.h"
#include "cli/output/json_output.h"
#include "cli/output/progress_bar.h"
#include "cli/output/save_memory_record.h"
#include "cli/output/text_output.h"
#include "operations/dump/dump_history.h"
#include "operations/dumper/device_session.h"
#include "operations/saves/save_memory_read.h"
#include "operations/saves/save_memory_write.h"
#include "operations/saves/save_vault.h"

namespace kestrel::cli {
namespace {

// The progress of reading and writing on the terminal's bar; a write reads, writes and
// reads back, so a pass that starts again starts a new bar.
class SaveProgress {
  public:
    // Keeps only a reference, so the CommandIo must outlive this object.
    explicit SaveProgress(const CommandIo& io) : io_(io) {}
    // Closes a bar still open when the command leaves early. After an explicit finish() it does
    // nothing more, as the bar is gone by then.
    ~SaveProgress() { finish(); }

    void show(std::uint32_t done, std::uint32_t total) {
        if (!io_.progress_bar)
            return;
        // A new pass is known only by `done` falling: 8192 followed by 512 closes the old bar and
        // opens another, while 512 followed by 512 goes on with the same one.
        if (bar_ && done < last_done_)
            finish();
        if (!bar_)
            bar_.emplace(io_.err, ProgressBar::Clock::now());
        bar_->show(done, total, ProgressBar::Clock::now());
        last_done_ = done;
    }
    void finish() {
        if (bar_)
            bar_->finish();
        bar_.reset();
        // Back to 0 so that the next pass's first value cannot look like another fall.
        last_done_ = 0;
    }

  private:
    const CommandIo& io_;
    std::optional<ProgressBar> bar_;
    std::uint32_t last_done_ = 0;
};

MdSaveSettings md_settings(const CommandLine& line) {
    MdSaveSettings settings;
    // 0 stands for no size given on the command line.
    settings.ram_size = line.ram_size.value_or(0);
    return settings;
}

// Each inner pair with a string first becomes a key and its value, so this is a JSON object and
// callers can add keys to it.
nlohmann::json sram_report(const char* command, const CommandLine& line) {
    return {{"command", command}, {"console", console_name(line.console)}};
}

// The failures both commands share; `nothing` says what stayed as it was.
std::optional<int> shared_failure(const SaveMemoryResult& result, const SaveMemoryRecord& record,
                                  const CommandLine& line, const CommandIo& io,
                                  nlohmann::json& report, int signal_number,
                                  const std::string& nothing) {
    // Returns none for every outcome not listed, successes and failures alike, so a caller must go
    // on to its own switch. `signal_number` matters only for Canceled, where it sets the exit
    // status.
    switch (result.outcome) {
        case SaveMemoryOutcome::NoDevice:
            return io.fail(report, kNoDumper, no_dumper_message(line));
        case SaveMemoryOutcome::DumperInUse:
            return fail_dumper_in_use(record.still_in_use.value_or(DumperStillInUse{}), io, report);
        case SaveMemoryOutcome::NoSaveMemory:
            return io.fail(report, kFailed,
                           (record.refusal.empty() ? "no save memory found" : record.refusal) +
                               "; " + nothing);
        case SaveMemoryOutcome::ReadFailed:
            return io.fail(report, kFailed,
                           "reading the save memory failed at save byte " +
                               hex32(record.failed_at.value_or(0)) + "; " + nothing);
        case SaveMemoryOutcome::Canceled:
            return io.fail(report, signal_exit_status(signal_number),
                           "stopped by a signal; " + nothing);
        default:
            return std::nullopt;
    }
}

// The file or the vault version sram write writes, as a person reads it.
std::string what_to_write(const CommandLine& line) {
    // A version takes precedence over a file: with version "7" the text is "save version 7",
    // whatever save_file holds.
    return line.save_version.empty() ? line.save_file : "save version " + line.save_version;
}

// Asks the person at the terminal; without one, refuses and says how to write anyway.
std::optional<int> confirm_write(const CommandLine& line, const CommandIo& io,
                                 nlohmann::json& report) {
    // --yes is looked at first, so a script without a terminal can write. Otherwise a missing
    // terminal is a usage error, while a person's refusal is a plain failure.
    if (line.yes)
        return std::nullopt;
    if (!io.answers) {
        return io.fail(report, kBadUsage,
                       "sram write asks before it writes, and standard input is not a terminal: "
                       "pass --yes to write " +
                           what_to_write(line) + " without asking");
    }
    // The question goes to the error stream, which leaves the output stream to the results. It has
    // no line end, so it is flushed to be visible before the read blocks.
    io.err << "Write " << what_to_write(line) << " to the "
           << (line.console == Console::MD ? "MD" : "SMS") << " cartridge's save memory? [y/N] "
           << std::flush;
    // At the end of input the answer stays empty, which counts as a no.
    std::string answer;
    std::getline(*io.answers, answer);
    // The parameter is an unsigned char because tolower is undefined for negative values, which a
    // plain char can hold for bytes above 127.
    std::transform(answer.begin(), answer.end(), answer.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // The whole line must match: "Y" and "Yes" pass after lowering, but "yes please" or "yes" with
    // a blank after it refuses.
    if (answer == "y" || answer == "yes")
        return std::nullopt;
    return io.fail(report, kFailed, "not confirmed; nothing was written");
}

// What went wrong after the cartridge's save was kept, and what became of it.
std::string write_failure(const SaveMemoryRecord& record) {
    // A read back that differs takes precedence over a failed write. With a count of 1 the text
    // says "1 byte differs", with 3 "3 bytes differ", each with the first offset.
    std::string what =
        record.differs
            ? "the save read back differently: " + std::to_string(record.differs->count) +
                  (record.differs->count == 1 ? " byte differs" : " bytes differ") +
                  ", the first at save byte " + hex32(record.differs->offset)
            : "writing the save memory failed at save byte " + hex32(record.failed_at.value_or(0));
    // Without a write-back there is nothing to add. Otherwise the version is named in both
    // endings, since it is where the cartridge's earlier save can be found.
    if (!record.written_back)
        return what;
    if (record.written_back->restored)
        return what + "; the cartridge's save (version " + record.written_back->version +
               ") was written back";
    return what + "; writing the cartridge's save back failed too: it is kept as version " +
           record.written_back->version;
}

}  // namespace

int run_sram_read(const CommandLine& line, const CommandIo& io) {
    const CancelSignals signals;
    select_drive(line);
    nlohmann::json report = sram_report("sram read", line);
    SaveMemoryRecord record;
    SaveProgress progress(io);
    SaveMemoryReadRequest request;
    request.console = line.console;
    request.md = md_settings(line);
    // The layout option applies to MD alone; for another console it is ignored and Packed is used.
    request.layout = line.console == Console::MD ? line.layout : SaveLayout::Packed;
    request.path = line.output_path;
    request.vault = default_save_vault_folder();
    request.history = default_history_file();
    request.canceled = [&signals] { return signals.caught() != 0; };
    // The record's sink stores the events and passes progress on to the bar; telling_dumper_waits
    // wraps that sink. Both refer to locals here, which must live until the call returns.
    const SaveMemoryResult result = read_save_memory(
        request, telling_dumper_waits(io, record.sink([&](std::uint32_t done, std::uint32_t total) {
            progress.show(done, total);
        })));
    // Ends the bar before any result is printed; leaving it to the destructor would let the lines
    // below come out while the bar is still open.
    progress.finish();
    // The key is left out when no dumper was found, as there is no device to describe.
    if (result.outcome != SaveMemoryOutcome::NoDevice)
        report["device"] = device_json(device_information());
    // Comes before "save" is added, so a report of a shared failure has no such key here.
    // run_sram_write adds it first, and its reports have it either way.
    if (const auto status =
            shared_failure(result, record, line, io, report, signals.caught(), "nothing was saved"))
        return *status;
    report["save"] = save_read_json(line.output_path, record);
    // Printed before the outcome is judged, so an unstable read or a file that could not be saved
    // still shows what was read.
    if (!io.json)
        io.print_lines(save_read_lines(line.output_path, record));
    switch (result.outcome) {
        case SaveMemoryOutcome::Done:
            return io.succeed(report);
        // Counts as a failure although a version was kept, so a script does not take bytes that
        // never agreed for a good save.
        case SaveMemoryOutcome::Unstable:
            return io.fail(report, kFailed,
                           "the save memory read differently each time: " +
                               std::to_string(record.reads ? record.reads->unsettled_bytes : 0) +
                               " bytes never agreed; the save is kept as version " +
                               result.version + ", marked unstable");
        case SaveMemoryOutcome::VaultFailed:
            return io.fail(report, kFailed,
                           "the save could not be kept in the save vault " +
                               record.vault_failed.value_or(std::string()),
                           record.file_error.value_or(FileError{}));
        // Left for a failure to save the output file. The vault has its copy by then, so the
        // message names the version to fetch it from.
        default:
            return io.fail(report, kFailed,
                           "the save file could not be saved to " + line.output_path +
                               "; a file already there is as it was (the save is kept as "
                               "version " +
                               result.version + ")",
                           record.file_error.value_or(FileError{}));
    }
}

int run_sram_write(const CommandLine& line, const CommandIo& io) {
    nlohmann::json report = sram_report("sram write", line);
    // Both keys are present in every report, with null for the one not given, so a reader need not
    // test whether they exist.
    report["file"] =
        line.save_file.empty() ? nlohmann::json(nullptr) : nlohmann::json(line.save_file);
    report["version"] =
        line.save_version.empty() ? nlohmann::json(nullptr) : nlohmann::json(line.save_version);
    // Asked before CancelSignals exists, so a Ctrl-C at the question is not left waiting for code
    // that polls caught().
    if (const auto status = confirm_write(line, io, report))
        return *status;
    const CancelSignals signals;
    select_drive(line);
    SaveMemoryRecord record;
    SaveProgress progress(io);
    SaveMemoryWriteRequest request;
    request.console = line.console;
    request.md = md_settings(line);
    request.path = line.save_file;
    request.version = line.save_version;
    request.vault = default_save_vault_folder();
    request.history = default_history_file();
    // Only --force-other-game lifts the refusal reported below as OtherGame; --yes answers the
    // question and nothing else.
    request.other_game_allowed = line.force_other_game;
    request.canceled = [&signals] { return signals.caught() != 0; };
    const SaveMemoryResult result = write_save_memory(
        request, telling_dumper_waits(io, record.sink([&](std::uint32_t done, std::uint32_t total) {
            progress.show(done, total);
        })));
    progress.finish();
    if (result.outcome != SaveMemoryOutcome::NoDevice)
        report["device"] = device_json(device_information());
    report["save"] = save_write_json(record);
    if (const auto status = shared_failure(result, record, line, io, report, signals.caught(),
                                           "nothing was written"))
        return *status;
    switch (result.outcome) {
        // The one case that leaves the switch; every other outcome returns a failure, so the code
        // after it runs only for a finished write.
        case SaveMemoryOutcome::Done:
            break;
        case SaveMemoryOutcome::FileFailed:
            return io.fail(report, kFailed,
                           (line.save_version.empty()
                                ? "the save file " + line.save_file + " could not be read"
                                : "no save version " + line.save_version +
                                      " with its bytes intact is in the save vault") +
                               "; nothing was written",
                           record.file_error.value_or(FileError{}));
        case SaveMemoryOutcome::FileDoesNotFit:
            return io.fail(report, kFailed, record.refusal + "; nothing was written");
        case SaveMemoryOutcome::OtherGame:
            return io.fail(report, kFailed,
                           "the cartridge in the dumper is " +
                               save_game_name(record.games->cartridge) + ", but save version " +
                               line.save_version + " is a save of " +
                               save_game_name(record.games->save) +
                               ": nothing was written; pass --force-other-game to write it all "
                               "the same");
        case SaveMemoryOutcome::BackupFailed:
            return io.fail(report, kFailed,
                           "the cartridge's save could not be kept in the save vault " +
                               record.vault_failed.value_or(std::string()) +
                               "; nothing was written",
                           record.file_error.value_or(FileError{}));
        // A save that did not settle is no sure copy to go back to, so the write stops here,
        // though what was read is kept and named.
        case SaveMemoryOutcome::Unstable:
            return io.fail(report, kFailed,
                           "the cartridge's save read differently each time: " +
                               std::to_string(record.reads ? record.reads->unsettled_bytes : 0) +
                               " bytes never agreed; it is kept as version " + result.version +
                               ", marked unstable, and nothing was written");
        default:
            // The kept version is told before the failure, so the person knows it even when
            // write_failure has no write-back to name. With JSON on, this line is not printed.
            if (!io.json && record.version)
                io.message({"Cartridge's save kept as version: " + record.version->id});
            return io.fail(report, kFailed, write_failure(record));
    }
    if (!io.json)
        io.print_lines(save_write_lines(record));
    return io.succeed(report);
}

}  // namespace kestrel::cli
