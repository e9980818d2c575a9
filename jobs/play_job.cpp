/*
 * Plays a game in an emulator and brings its save back, in two runs of the same thread chosen by
 * `phase`. The first run builds a PlayRequest and takes a PlaySession through prepare, start, wait
 * and take_save; the second writes the new save onto the cartridge. session_ carries the state
 * from one run to the other, and stays unfinished after the first when a save was taken. A run
 * that has a session ends with a log line and an ended() signal holding the outcome's number.
 */
#include "jobs/play_job.h"

#include <QMetaObject>
#include <variant>

#include "jobs/cartridge_title.h"
#include "jobs/job_steps.h"
#include "jobs/job_texts.h"
#include "jobs/save_memory_lines.h"
#include "operations/dump/dump_history.h"
#include "operations/saves/save_vault.h"

namespace {

using namespace kestrel;

// The longest the wait for the emulator goes without looking at cancel_flag, so a cancel is
// noticed after about 200 ms at most.
constexpr std::chrono::milliseconds kWaitStep{200};

// Prefers the program recorded in the session's state, then the emulator asked for, then a neutral
// phrase, so it also serves sessions that stopped before a program was chosen.
QString emulator_text(const PlaySession& session) {
    const PlayState& state = session.state();
    if (state.program)
        return QString::fromLatin1(state.program->emulator->name());
    return session.request().emulator ? QString::fromLatin1(session.request().emulator->name())
                                      : PlayJob::tr("an emulator");
}

QString path_text(const std::filesystem::path& path) {
    return utf8_text(path.u8string());
}

// Why the session stopped before the emulator ran.
QString stop_text(PlayOutcome outcome, const PlaySession& session) {
    const PlayState& state = session.state();
    const QString emulator = emulator_text(session);
    switch (outcome) {
        case PlayOutcome::NoEmulator:
            // A null request.emulator means the choice was left open, so the same outcome needs a
            // different message.
            return session.request().emulator
                       ? PlayJob::tr("Play: %1 is not installed; choose another emulator.")
                             .arg(emulator)
                       : PlayJob::tr(
                             "Play: no emulator is installed (mednafen, RetroArch, BlastEm or "
                             "ares).");
        case PlayOutcome::NoCore:
            return PlayJob::tr(
                "Play: RetroArch has no Mega Drive or Master System core; install Genesis "
                "Plus GX from its Online Updater.");
        case PlayOutcome::RomUnreadable:
            return PlayJob::tr("Play: the ROM file %1 cannot be read, or is no MD or SMS game.")
                .arg(utf8_text(session.request().rom.u8string()));
        case PlayOutcome::NoDumper:
            return PlayJob::tr("Play: no dumper found.");
        case PlayOutcome::DumperInUse:
            return PlayJob::tr("Play: another program used the dumper for the whole wait.");
        case PlayOutcome::Canceled:
            return PlayJob::tr("Play: canceled before the game started.");
        case PlayOutcome::SizeUnknown:
            return PlayJob::tr(
                "Play: the cartridge's ROM size is not known; set ROM SIZE and Dump first.");
        case PlayOutcome::DumpFailed:
            return PlayJob::tr("Play: the dump gave no image to play.");
        case PlayOutcome::Unvouched:
            // Reads state.image without a test: this outcome presumes that the session already has
            // an image.
            return PlayJob::tr("Play: nothing vouches for the image %1; not played.")
                .arg(utf8_text(state.image->path));
        case PlayOutcome::SaveReadFailed:
            return PlayJob::tr(
                "Play: the cartridge's save could not be read into the vault; not played.");
        case PlayOutcome::AlreadyPlaying:
            // Process id 0 stands for an unknown holder, as in log_dumper_wait, and the message
            // then leaves out the program and its number.
            return state.first_play && state.first_play->process_id != 0
                       ? PlayJob::tr("Play: %1 is being played already by %2 (process %3).")
                             .arg(save_game_text(state.game.name))
                             .arg(utf8_text(state.first_play->program))
                             .arg(state.first_play->process_id)
                       : PlayJob::tr("Play: %1 is being played already.")
                             .arg(save_game_text(state.game.name));
        case PlayOutcome::NoSavePlace:
            return PlayJob::tr("Play: where %1 keeps its saves cannot be told here.").arg(emulator);
        case PlayOutcome::ExportFailed:
            return PlayJob::tr("Play: the save could not be put where %1 looks (%2); not played.")
                .arg(emulator, path_text(state.save_file));
        case PlayOutcome::StartFailed:
            return PlayJob::tr("Play: %1 could not be started (%2).")
                .arg(emulator, utf8_text(state.start_failure));
        // Outcomes without a case above end here, so a new one needs its own case to be explained
        // to the user.
        default:
            return PlayJob::tr("Play: the game was not started.");
    }
}

// What became of the save the emulator left.
QString save_text(PlayOutcome outcome, const PlaySession& session) {
    const PlayState& state = session.state();
    const QString emulator = emulator_text(session);
    switch (outcome) {
        case PlayOutcome::SaveTaken:
            return PlayJob::tr("Play: the new save is kept in the vault as version %1.")
                .arg(QString::fromStdString(state.after->id));
        case PlayOutcome::SaveUnchanged:
            return PlayJob::tr("Play: the game left its save as it was.");
        case PlayOutcome::NoSave:
            return state.no_save_memory
                       ? PlayJob::tr("Play: the cartridge has no save memory.")
                       : PlayJob::tr(
                             "Play: the vault has no save of this game to tell its size "
                             "by; %1's save stays at %2.")
                             .arg(emulator, path_text(state.save_file));
        case PlayOutcome::SaveMissing:
            return PlayJob::tr("Play: %1 left no save at %2.")
                .arg(emulator, path_text(state.save_file));
        case PlayOutcome::SaveDoesNotFit:
            return PlayJob::tr(
                       "Play: the save %1 left at %2 fits no layout of this game's save memory; "
                       "it stays there.")
                .arg(emulator, path_text(state.save_file));
        // The remaining outcomes are worded as a vault failure and name the file, so that the user
        // can still find the save.
        default:
            return PlayJob::tr("Play: the vault could not keep the save %1 left at %2.")
                .arg(emulator, path_text(state.save_file));
    }
}

}  // namespace

PlayJob::PlayJob(QObject* parent) : QThread(parent) {
    // reads_diagnosed may cross threads through a queued connection, which needs its argument type
    // registered before the first emission.
    kestrel::register_diagnosis_signal();
}

PlayJob::~PlayJob() = default;

// Sets a flag and returns at once. The worker sees it through request.canceled while preparing,
// and in the wait loop while the emulator runs.
void PlayJob::canceled() {
    cancel_flag = 1;
}

// Closes the session that play() leaves open after SaveTaken, for when no write-back follows. It
// does nothing before the first play, and must not overlap a run, which uses session_ without a
// lock.
void PlayJob::finish_session() {
    if (session_)
        session_->finish();
}

void PlayJob::run() {
    // Read once as the thread begins, so `phase` has to be set before start().
    if (phase == Phase::Play)
        play();
    else
        write_back();
}

void PlayJob::play() {
    cancel_flag = 0;
    PlayRequest request;
    request.console = console;
    request.rom = std::filesystem::u8path(file_system_path(rom));
    // Null leaves the choice of emulator to the session, and is what stop_text() tests to pick its
    // message.
    request.emulator = emulator.isEmpty() ? nullptr : emulator_save_place(emulator.toStdString());
    // Text that split_arguments() cannot split becomes an empty list, and play goes on without
    // extra arguments.
    if (!arguments.trimmed().isEmpty())
        request.arguments =
            split_arguments(arguments.toStdString()).value_or(std::vector<std::string>{});
    request.vault = default_save_vault_folder();
    request.history = default_history_file();
    // In this job file_name holds the library folder, not the path of an image.
    request.library = std::filesystem::u8path(file_system_path(file_name));
    request.dats = dats;
    request.canceled = [this] { return cancel_flag != 0 || isInterruptionRequested(); };
    request.title = [this](const Identification& found,
                           const std::optional<DatVerified>& verified) {
        return library_image_title(console, found, verified);
    };
    // The question runs on the thread this object lives in, while the worker blocks until it is
    // answered; that is why the lambda may hold references to the locals `image` and `play`. The
    // owning thread must keep its event loop turning meanwhile: if it sat in wait(), neither would
    // go on. With no handler set the answer is no.
    request.play_unvouched = [this](const PlayImage& image) {
        bool play = false;
        if (confirm_unvouched)
            QMetaObject::invokeMethod(
                this, [this, &image, &play] { play = confirm_unvouched(utf8_text(image.path)); },
                Qt::BlockingQueuedConnection);
        return play;
    };
    // The bar shows where a piece ends, capped at the total: a piece of 128 at offset 960 of 1024
    // gives 1024, not 1088.
    const auto piece_end = [](const PieceRead& piece) {
        return std::min(piece.offset + piece.length, piece.size);
    };
    request.events = [this, piece_end](const Event& event) {
        if (log_identify_event(*this, event))
            return;
        // Caught before report_dump_event(), which would log file_name as the saved file, though
        // here it is a folder.
        if (const auto* saved = std::get_if<ImageSaved>(&event)) {
            emit log(tr("Image read into the library folder %1; it is named once checked.")
                         .arg(file_name));
            log_saved_image_hashes(*this, *saved);
            return;
        }
        report_dump_event(*this, event, piece_end);
    };
    // Save events are a variant of their own; log_dumper_wait() is a template over the event type
    // and so serves both.
    request.save_events = [this](const SaveMemoryEvent& event) {
        if (log_dumper_wait(*this, event))
            return;
        if (const auto* stored = std::get_if<SaveVersionStored>(&event))
            emit log(tr("Save kept in the vault as version %1 (%2).")
                         .arg(QString::fromStdString(stored->id),
                              QString::fromStdString(stored->source)));
    };
    // Replaces the session of an earlier play. The callbacks moved into it hold `this`, so it must
    // not outlive the job.
    session_ = std::make_unique<PlaySession>(std::move(request));
    PlaySession& session = *session_;

    PlayOutcome outcome = session.prepare();
    // Sent whatever prepare() returned, so it tells that preparation is over, not that it
    // succeeded.
    emit prepared();
    if (outcome == PlayOutcome::Ready)
        outcome = session.start();
    emit set_progress(1, 1);
    if (outcome != PlayOutcome::Started) {
        // The texts below still read the session's state and request, so finish() has to leave
        // both in place.
        session.finish();
        emit log(stop_text(outcome, session));
        emit ended(static_cast<int>(outcome));
        return;
    }
    emit playing(save_game_text(session.state().game.name), emulator_text(session));
    bool stopping = false;
    // A stop request does not leave the loop, because the save is taken after the emulator has
    // ended. `stopping` keeps the log line and stop() to one each, though cancel_flag stays set on
    // later turns.
    while (!session.wait_for(kWaitStep)) {
        if (cancel_flag && !stopping) {
            stopping = true;
            emit log(tr("Play: stopping %1; its save is taken when it ends.")
                         .arg(emulator_text(session)));
            session.stop();
        }
    }
    const ProcessEnding& ending = *session.state().ending;
    // A crash is logged but does not end the job: the emulator may have written a save before it.
    if (ending.crashed)
        emit log(tr("Play: %1 crashed (code %2); looking at the save it left.")
                     .arg(emulator_text(session))
                     .arg(ending.exit_code));
    outcome = session.take_save();
    // After SaveTaken the session stays open for write_back() or finish_session(); with other
    // outcomes there is nothing to write back.
    if (outcome != PlayOutcome::SaveTaken)
        session.finish();
    emit log(save_text(outcome, session));
    emit ended(static_cast<int>(outcome));
}

// Expects a play that ended in SaveTaken, since state.after is read for the version id whatever
// the write gives. Without a session it returns with no ended() signal.
void PlayJob::write_back() {
    if (!session_)
        return;
    PlaySession& session = *session_;
    const PlayOutcome outcome = session.write_back();
    // Finished after success and failure alike; the messages below direct a later attempt to the
    // version kept in the vault.
    session.finish();
    const PlayState& state = session.state();
    const QString version = QString::fromStdString(state.after->id);
    const QString played =
        save_game_text(state.cartridge ? state.cartridge->name : state.game.name);
    switch (outcome) {
        case PlayOutcome::Written:
            emit log(tr("Play: the new save is written onto the cartridge and read back equal."));
            break;
        case PlayOutcome::DumperGone:
            emit log(tr("Play: the dumper is gone, so the new save of %1 was not written; it is "
                        "kept as version %2 (Write to cartridge in the Saves tab, or kestrel-cli "
                        "sram write --version %2).")
                         .arg(played, version));
            break;
        // arg() with several strings fills the places in one pass, so a "%2" inside a game's name
        // is not replaced in turn. %2 and %3 each occur twice in the text and both places are
        // filled.
        case PlayOutcome::OtherCartridge:
            emit log(tr("Play: the cartridge in the dumper is %1, not %2 that was played: "
                        "nothing was written. The new save is kept as version %3 (kestrel-cli "
                        "sram write --version %3 once %2 is back in).")
                         .arg(save_game_text(state.found_instead ? state.found_instead->name
                                                                 : std::string()),
                              played, version));
            break;
        default:
            emit log(tr("Play: writing the new save onto the cartridge failed; it is kept as "
                        "version %1.")
                         .arg(version));
            break;
    }
    emit ended(static_cast<int>(outcome));
}
