/*
 * Runs one play from start to end: it has a PlaySession get an image and start an emulator, waits
 * for the emulator to end, takes its save into the vault and, when wanted, writes that save onto
 * the cartridge. The session's calls go in a fixed order: prepare, start, wait_for until it
 * returns true, take_save, write_back. Helpers turn each PlayOutcome into messages and report
 * fields, reading the PlayState that the session fills as it goes. The request's callbacks use
 * locals of run_play, which therefore have to outlive the session.
 */
#include <algorithm>
#include <cctype>
#include <optional>

#include "cli/cancel_signals.h"
#include "cli/commands/commands.h"
#include "cli/dat_loading.h"
#include "cli/exit_status.h"
#include "cli/image_folder.h"
#include "cli/output/dumper_wait_output.h"
#include "cli/output/json_output.h"
#include "cli/output/operation_record.h"
#include "cli/output/progress_bar.h"
#include "cli/output/report_values.h"
#include "cli/output/save_memory_record.h"
#include "cli/output/save_version_json.h"
#include "operations/dump/dump_history.h"
#include "operations/play/play.h"

namespace kestrel::cli {
namespace {

// Passed to wait_for, so caught signals are looked at about five times a second while the game
// runs.
constexpr std::chrono::milliseconds kWaitStep{200};

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char above 0x7F may be. Bytes are changed one at a time, so this suits short ASCII
// answers.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The person's answer to a question on the terminal; none off a terminal.
std::optional<std::string> ask(const CommandIo& io, const std::string& question) {
    // JSON mode counts as unattended too: nothing is asked, even when someone could answer.
    if (!io.answers || io.json)
        return std::nullopt;
    io.err << question << std::flush;
    std::string answer;
    // End of input gives no answer, while a bare Enter gives an empty one. yes() treats both as a
    // no.
    if (!std::getline(*io.answers, answer))
        return std::nullopt;
    return lower(answer);
}

// Consent has to be typed: no answer, an empty line or any other word is a no.
bool yes(const std::optional<std::string>& answer) {
    return answer && (*answer == "y" || *answer == "yes");
}

std::string game_name(const std::string& name) {
    return name.empty() ? std::string("(unknown game)") : name;
}

// Prefers the program the session settled on, then the emulator asked for, then a general wording.
// That way a message can be built however early the session stopped.
std::string emulator_name(const PlaySession& session) {
    const PlayState& state = session.state();
    if (state.program)
        return state.program->emulator->name();
    return session.request().emulator ? session.request().emulator->name() : "an emulator";
}

// Dereferences state.after, so call it only once a new save has been kept as a version.
std::string sram_write_advice(const PlaySession& session) {
    const SaveVersion& after = *session.state().after;
    return "write it later with kestrel-cli sram write --console " +
           std::string(console_name(after.game.console)) + " --version " + after.id;
}

// Why prepare() or start() stopped the session.
std::string stop_message(PlayOutcome outcome, const PlaySession& session, const CommandLine& line,
                         const OperationRecord& record, const SaveMemoryRecord& save) {
    const PlayState& state = session.state();
    const std::string emulator = emulator_name(session);
    switch (outcome) {
        // With an emulator asked for, the message tells where that one was looked for on this
        // platform; without one, it names those that were tried.
        case PlayOutcome::NoEmulator:
            return session.request().emulator
                       ? emulator + " is not installed: it was looked for on PATH" +
#ifdef _WIN32
                             " and in its usual install folders"
#else
                             " and as a Flatpak"
#endif
                       : std::string(
                             "no emulator is installed: mednafen, RetroArch, BlastEm or "
                             "ares was looked for");
        case PlayOutcome::NoCore: {
            // Joins the folders with commas. The separator is empty while nothing has been joined,
            // so a and b give "a, b", and a alone stays "a".
            std::string folders;
            for (const auto& folder : state.core_folders)
                folders += (folders.empty() ? "" : ", ") + folder.u8string();
            return "RetroArch has no Mega Drive or Master System core (Genesis Plus GX, or one "
                   "whose info lists the console's ROMs) in " +
                   (folders.empty() ? std::string("any of its cores folders") : folders) +
                   ": install one from its Online Updater";
        }
        case PlayOutcome::RomUnreadable:
            return "the ROM file " + session.request().rom.u8string() +
                   " cannot be read, or names neither an MD nor an SMS game";
        case PlayOutcome::NoDumper:
            return no_dumper_message(line);
        case PlayOutcome::DumperInUse:
            return "another program used the dumper for the whole wait";
        case PlayOutcome::Canceled:
            return "stopped by a signal before the game started";
        case PlayOutcome::SizeUnknown:
            return "the cartridge's ROM size is not known (the catalogue, its header and the "
                   "DATs say nothing): dump it with kestrel-cli dump --size first";
        // The address is added only when an event recorded one, as a dump can end without an image
        // and without a failing address.
        case PlayOutcome::DumpFailed:
            return "the dump gave no image to play" +
                   (record.failed_at ? " (reading failed at " + hex32(*record.failed_at) + ")"
                                     : std::string());
        // Dereferences the image, so this outcome has to come with one.
        case PlayOutcome::Unvouched:
            return "nothing vouches for the image " + state.image->path +
                   " (no DAT lists it, its checksum does not match): pass --yes to play it all "
                   "the same";
        // The detail appears only when the reads disagreed: with 3 unsettled bytes it says that 3
        // bytes never agreed. Otherwise just the first half is told.
        case PlayOutcome::SaveReadFailed:
            return "the cartridge's save could not be read into the vault" +
                   (save.reads && save.reads->unsettled_bytes != 0
                        ? ": it read differently each time (" +
                              std::to_string(save.reads->unsettled_bytes) +
                              " bytes never agreed), so the game was not started"
                        : std::string());
        // A process ID of 0 leaves out who is playing, as does a missing first play.
        case PlayOutcome::AlreadyPlaying:
            return game_name(state.game.name) + " is being played already" +
                   (state.first_play && state.first_play->process_id != 0
                        ? " by " + state.first_play->program + " (process " +
                              std::to_string(state.first_play->process_id) + ")"
                        : std::string()) +
                   "; its save comes back when that play ends";
        case PlayOutcome::NoSavePlace:
            return "where " + emulator + " keeps its saves cannot be told here";
        case PlayOutcome::ExportFailed:
            return "the save could not be put where " + emulator + " looks (" +
                   state.save_file.u8string() + "); the game was not started";
        // front() needs a non-empty command, so the session has to fill the command before it
        // returns this outcome.
        case PlayOutcome::StartFailed:
            return emulator + " could not be started (" + state.command.front() +
                   (state.start_failure.empty() ? "" : ": " + state.start_failure) + ")";
        // Catches the outcomes that have no text of their own here, so a message is returned
        // whatever stopped the session.
        default:
            return "the game was not started";
    }
}

// Null, not an empty object, when the session stopped before it had an image.
nlohmann::json image_json(const PlayState& state) {
    if (!state.image)
        return nullptr;
    return {{"path", state.image->path},
            {"sha1", state.image->hashes.sha1},
            {"vouched_by", witness_name(state.image->witness)},
            {"dumped", state.image->dumped}};
}

// The report's facts, however far the session came.
void fill_report(const PlaySession& session, nlohmann::json& report) {
    const PlayState& state = session.state();
    // A vault object of its own over the session's folder, needed here only to turn versions into
    // JSON.
    const SaveVault vault(session.request().vault);
    // The keys are set even when the session stopped early, with null for an emulator, image, game
    // or save file it did not reach. Only emulator_end is left out until the emulator has ended.
    report["emulator"] = state.program ? nlohmann::json(state.program->emulator->name()) : nullptr;
    report["image"] = image_json(state);
    report["game"] =
        state.game.name.empty() ? nlohmann::json(nullptr) : nlohmann::json(state.game.name);
    report["before"] = optional_version_json(vault, state.before);
    report["replaced"] = optional_version_json(vault, state.replaced);
    report["after"] = optional_version_json(vault, state.after);
    report["save_file"] = state.save_file.empty() ? nlohmann::json(nullptr)
                                                  : nlohmann::json(state.save_file.u8string());
    report["command_line"] = state.command;
    if (state.ending)
        report["emulator_end"] = {{"crashed", state.ending->crashed},
                                  {"code", state.ending->exit_code}};
}

// How the game's save came back, in the report and the messages. True when nothing was lost.
bool report_save(PlayOutcome taken, const PlaySession& session, const CommandIo& io,
                 nlohmann::json& report, std::string& failure) {
    const PlayState& state = session.state();
    const std::string emulator = emulator_name(session);
    // Each path sets report["save"], but failure is filled only on those that return false, so the
    // caller may read it only then.
    switch (taken) {
        case PlayOutcome::SaveTaken:
            report["save"] = "taken";
            return true;
        case PlayOutcome::SaveUnchanged:
            report["save"] = "unchanged";
            io.message({"The game left its save as it was; nothing new to keep"});
            return true;
        case PlayOutcome::NoSave:
            report["save"] = "none";
            // Two cases share this outcome. Either the cartridge has no save memory, or the vault
            // has no version that tells its size; in the second the emulator's file stays where it
            // is, and its path is told so that it can be found.
            io.message({state.no_save_memory
                            ? "The cartridge has no save memory; nothing to take back"
                            : "The vault has no save of this game to tell its size by; " +
                                  emulator + "'s save stays at " + state.save_file.u8string()});
            return true;
        case PlayOutcome::SaveMissing:
            report["save"] = "missing";
            // Without an earlier save nothing can have been lost, so a missing file still counts
            // as success. With one, the play should have left a save, and the message names the
            // version that is still in the vault.
            if (!state.before) {
                io.message({"The game left no save"});
                return true;
            }
            failure = emulator + " left no save at " + state.save_file.u8string() +
                      "; the vault keeps the save from before, version " + state.before->id;
            return false;
        case PlayOutcome::SaveDoesNotFit:
            report["save"] = "does_not_fit";
            failure = "the save " + emulator + " left at " + state.save_file.u8string() +
                      " fits no layout of this game's save memory; it stays there";
            return false;
        // An outcome without a case of its own ends here as a failure rather than passing for a
        // kept save.
        default:
            report["save"] = "not_kept";
            failure = "the save vault could not keep the save " + emulator + " left at " +
                      state.save_file.u8string() + "; it stays there";
            return false;
    }
}

// The question after a play that saved, with both versions' times and SHA-1s.
bool asked_to_write(const PlaySession& session, const CommandIo& io) {
    // The versions are told before ask() runs, so they are told even when nobody can answer; the
    // result is then no. The cartridge's line is left out when there was no save before the play.
    const PlayState& state = session.state();
    std::vector<std::string> lines;
    if (state.before)
        lines.push_back("  On the cartridge: " + state.before->time + "  " + state.before->sha1);
    lines.push_back("  New save:         " + state.after->time + "  " + state.after->sha1);
    io.message(lines);
    return yes(ask(io, "The game saved. Write the new save onto the cartridge? [y/N] "));
}

// The write-back and what became of it; the message when it failed.
std::optional<std::string> write_back(PlaySession& session, const CommandLine& line,
                                      const CommandIo& io, const SaveMemoryRecord& save,
                                      nlohmann::json& report) {
    const PlayState& state = session.state();
    // A reference into the report: each branch below replaces the nothing_to_write value that
    // run_play put there.
    nlohmann::json& written = report["write_back"];
    // With the write_back option set, the question is skipped. Declining is no failure: the
    // function returns no message, the run succeeds, and the advice tells how to write the kept
    // version later.
    if (!line.write_back && !asked_to_write(session, io)) {
        written = {{"outcome", "not_asked"}};
        io.message({"The new save is kept in the vault as version " + state.after->id + "; " +
                    sram_write_advice(session)});
        return std::nullopt;
    }
    const PlayOutcome outcome = session.write_back();
    // The name read from the cartridge comes first; the game's name serves when no cartridge was
    // recorded, and game_name() covers an empty one.
    const std::string played = game_name(state.cartridge ? state.cartridge->name : state.game.name);
    switch (outcome) {
        case PlayOutcome::Written:
            written = {{"outcome", "written"}, {"save", save_write_json(save)}};
            io.message({"Written onto the cartridge and read back: version " + state.after->id});
            return std::nullopt;
        case PlayOutcome::DumperGone:
            written = {{"outcome", "no_dumper"}};
            return "the dumper is gone, so the new save of " + played +
                   " was not written onto the cartridge; it is kept as version " + state.after->id +
                   ": " + sram_write_advice(session);
        // found_instead may be absent or have no name. The report then holds an empty string,
        // while the message says "(unknown game)".
        case PlayOutcome::OtherCartridge:
            written = {
                {"outcome", "other_cartridge"},
                {"cartridge", state.found_instead ? state.found_instead->name : std::string()}};
            return "the cartridge in the dumper is " +
                   game_name(state.found_instead ? state.found_instead->name : std::string()) +
                   ", not " + played +
                   " that was played: nothing was written. The new save is kept as version " +
                   state.after->id + ": put " + played + " back in and " +
                   sram_write_advice(session);
        case PlayOutcome::DumperInUse:
            written = {{"outcome", "dumper_in_use"}};
            return "another program used the dumper for the whole wait: nothing was written; " +
                   sram_write_advice(session);
        // The record of the write tells whether the cartridge's own save was put back after the
        // failure. The message claims that only when the record says so.
        default:
            written = {{"outcome", "failed"}, {"save", save_write_json(save)}};
            return "writing the new save onto the cartridge failed (version " + state.after->id +
                   " is kept" +
                   (save.written_back && save.written_back->restored
                        ? "; the cartridge's own save was written back"
                        : std::string()) +
                   "): " + sram_write_advice(session);
    }
}

}  // namespace

int run_play(const CommandLine& line, const CommandIo& io) {
    // Kept for the whole run, because both the cancel test and the wait loop read caught() from
    // it.
    const CancelSignals signals;
    select_drive(line);
    nlohmann::json report = {{"command", "play"}};
    const LoadedDats dats = load_dats_telling(line.dat_files, io);
    // Captured by reference in the cancel test below. Once it is true, a caught signal no longer
    // cancels the session but leads to the question in the wait loop. Without it, the signal that
    // made the person stop the game would still read as a cancel while the save is taken and
    // written back.
    bool playing = false;

    PlayRequest request;
    // MD is assumed when the command line gives no console for the image.
    request.console = line.image_console.value_or(Console::MD);
    request.rom = std::filesystem::u8path(line.rom);
    // A null emulator means that none was asked for, which leaves the choice to the session;
    // stop_message() words its text by the same test.
    request.emulator = line.target.empty() ? nullptr : emulator_save_place(line.target);
    request.arguments = line.emulator_args;
    request.vault = default_save_vault_folder();
    request.history = default_history_file();
    request.library = default_play_library();
    // Points into dats, which has to stay alive as long as the session.
    request.dats = &dats.library;
    request.canceled = [&] { return !playing && signals.caught() != 0; };
    // The console is copied into the lambda because request itself is moved into the session
    // below; a reference to request would then read a moved-from object.
    request.title = [console = request.console](const Identification& found,
                                                const std::optional<DatVerified>& verified) {
        return image_title(console, verified, found);
    };
    // Asked only without --yes. Off a terminal or in JSON mode there is no answer, so the image is
    // refused.
    request.play_unvouched = [&](const PlayImage& image) {
        if (line.yes)
            return true;
        return yes(ask(io, "Nothing vouches for " + image.path +
                               " (no DAT lists it, its checksum does not match). Play it all "
                               "the same? [y/N] "));
    };
    OperationRecord record;
    // Empty while no piece is being read. The first piece of a read creates the bar and the last
    // one drops it, so a second read starts a fresh bar.
    std::optional<ProgressBar> bar;
    request.events = telling_dumper_waits(io, record.sink([&](const PieceRead& piece) {
        if (!io.progress_bar)
            return;
        if (!bar)
            bar.emplace(io.err, ProgressBar::Clock::now());
        // Capped at the size: a piece at offset 900 of length 200 in a size of 1000 shows 1000,
        // not 1100. The test below uses the uncapped sum, so that piece also closes the bar.
        bar->show(std::min(piece.offset + piece.length, piece.size), piece.size,
                  ProgressBar::Clock::now());
        if (piece.offset + piece.length >= piece.size) {
            bar->finish();
            bar.reset();
        }
    }));
    // The save memory's read before the play and its write after it, each in its own record.
    SaveMemoryRecord save;
    SaveMemoryRecord written;
    const SaveMemoryEventSink read_sink = save.sink();
    const SaveMemoryEventSink write_sink = written.sink();
    // Captured by reference and set just before the write-back, so one event sink can serve both
    // stages. Earlier events land in save, which explains a failed read; later ones land in
    // written, which describes the write.
    bool writing = false;
    request.save_events = telling_dumper_waits(
        io, [&](const SaveMemoryEvent& event) { (writing ? write_sink : read_sink)(event); });
    // Moves the request away, so whatever is needed from it later, such as the console, is read
    // through session.request().
    PlaySession session(std::move(request));
    if (!line.rom.empty())
        io.message({"Play: the ROM file " + line.rom});

    PlayOutcome outcome = session.prepare();
    // Only the last piece closes the bar, so a read that stopped partway leaves it open; it is
    // finished here before the next message.
    if (bar)
        bar->finish();
    // Told but not fatal: whether the play goes on depends on the outcome alone.
    if (session.state().history_failed)
        io.message({"kestrel-cli: the dump could not be added to the history"});
    if (outcome == PlayOutcome::Ready)
        outcome = session.start();
    // A reference kept to the end of the run, so the later session calls show through it, such as
    // the version that take_save() puts in after.
    const PlayState& state = session.state();
    report["console"] = console_name(session.request().console);
    // Covers both a prepare() that did not reach Ready and a start() that failed, as outcome holds
    // whichever came last.
    if (outcome != PlayOutcome::Started) {
        fill_report(session, report);
        return io.fail(report, kFailed, stop_message(outcome, session, line, record, save));
    }
    playing = true;
    const std::string emulator = emulator_name(session);
    io.message({"Playing " + game_name(state.game.name) + " in " + emulator +
                "; its save comes back when it ends"});

    bool asked = false;
    // Left only when the emulator has ended or the person lets it run on. state.ending is
    // dereferenced after the loop, so the session has to have set it by the time wait_for returns
    // true.
    while (!session.wait_for(kWaitStep)) {
        // One question for each play: while caught() stays non-zero, every step of the loop would
        // otherwise ask again.
        if (asked || signals.caught() == 0)
            continue;
        asked = true;
        const std::optional<std::string> answer = ask(
            io, "\nStop " + emulator + " and take its save (s), or leave it running (l)? [s/l] ");
        // Only l or leave lets the game run on. Any other text, and no answer at all, as off a
        // terminal, stops the emulator so that its save is taken.
        if (answer && (*answer == "l" || *answer == "leave")) {
            fill_report(session, report);
            report["left_running"] = true;
            // Ends as a failure because the save has not been taken; the message gives the import
            // command that does it by hand.
            return io.fail(report, kFailed,
                           emulator + " is left running: its save will be at " +
                               state.save_file.u8string() +
                               " when it ends; take it then with kestrel-cli saves import "
                               "--from " +
                               emulator + " --rom \"" + state.image->path + "\"");
        }
        io.message({"Stopping " + emulator + "; its save is taken when it ends"});
        // The loop goes on waiting after this, so the save is taken once the emulator has ended
        // and not while it may still be writing it.
        session.stop();
    }
    // A crash does not fail the run by itself, as the emulator may have left a usable save. What
    // take_save() returns decides.
    if (state.ending->crashed)
        io.message({emulator + " crashed (" +
#ifdef _WIN32
                    std::string("exception code ") +
#else
                    std::string("signal ") +
#endif
                    std::to_string(state.ending->exit_code) + "); looking at the save it left"});

    std::string failure;
    const PlayOutcome taken = session.take_save();
    const bool kept = report_save(taken, session, io, report, failure);
    std::optional<std::string> not_written;
    report["write_back"] = {{"outcome", "nothing_to_write"}};
    if (taken == PlayOutcome::SaveTaken) {
        io.message({"The new save is kept as version " + state.after->id + " (" +
                    state.after->source + ")"});
        writing = true;
        // Reached only after SaveTaken, so state.after is set for the messages and the advice that
        // dereference it.
        not_written = write_back(session, line, io, written, report);
    }
    // Filled only now, so that the report includes what take_save() and the write-back changed in
    // the state.
    fill_report(session, report);
    if (!io.json) {
        std::vector<std::string> lines = {"Image: " + state.image->path};
        if (state.before)
            lines.push_back("Save before: " + state.before->id + "  " + state.before->sha1);
        if (state.after)
            lines.push_back("Save after: " + state.after->id + "  " + state.after->sha1);
        io.print_lines(lines);
    }
    // At most one of the two failures can be present: a write-back is tried only after SaveTaken,
    // for which report_save() returns true. The facts are already printed by then, so a failed run
    // shows them as well.
    if (!kept)
        return io.fail(report, kFailed, failure);
    if (not_written)
        return io.fail(report, kFailed, *not_written);
    return io.succeed(report);
}

}  // namespace kestrel::cli
