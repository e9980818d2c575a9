/*
 * Drives one PlayJob through up to two runs: the play itself, then, if the user agrees, the
 * write-back of the new save. start fills the job's fields and starts it; the job's signals lead
 * back to started and ended, which keep game_, the status line and the button in step. game_ and
 * the job's running state together say whether a play is on. The DATs are held before each run
 * starts.
 */
#include "ui/play_control.h"

#include <QLabel>
#include <QPushButton>

#include "jobs/job_texts.h"
#include "jobs/play_job.h"
#include "ui/console_type.h"
#include "ui/control_tab.h"
#include "ui/dump_verification.h"
#include "ui/emulator_settings.h"
#include "ui/shelf_control.h"

PlayControl::PlayControl(ControlTab* tab, QWidget* tab_widget, DumpVerification* verification)
    : QObject(tab_widget),
      tab_(tab),
      tab_widget_(tab_widget),
      verification_(verification),
      prompts_(std::make_unique<DialogPlayPrompts>()) {
    play_button = new QPushButton(tr("Play"), tab_widget);
    play_button->setToolTip(
        tr("Play the cartridge's game in an emulator with its save; the save comes back when "
           "the emulator ends"));
    settings_button = new QPushButton(tr("Emulator…"), tab_widget);
    settings_button->setToolTip(tr("The emulator Play starts, and its command line"));
    status_line = new QLabel(tab_widget);
    status_line->setWordWrap(true);
    status_line->hide();
    // The job has no parent, so the destructor deletes it.
    job = new PlayJob;
    // prompts_ is looked up at each call, so prompts set later by set_prompts are the ones asked.
    job->confirm_unvouched = [this](const QString& image) {
        return prompts_->play_unvouched(tab_widget_, image);
    };

    connect(play_button, &QPushButton::clicked, this, [this] {
        // One button does both: update_button keeps it disabled while a run has no game yet, so a
        // click during a play means stop.
        if (playing())
            job->canceled();
        else
            play_cartridge();
    });
    connect(settings_button, &QPushButton::clicked, this, [this] {
        EmulatorSettingsDialog dialog(tab_widget_);
        dialog.exec();
    });
    connect(job, &PlayJob::playing, this, &PlayControl::started);
    connect(job, &PlayJob::ended, this, &PlayControl::ended);
    // The thread may still be running when ended updates the button, which then stays disabled;
    // this second update, after the thread has finished, enables it again.
    connect(job, &QThread::finished, this, &PlayControl::update_button);
    // The DATs stay as they are while a run reads them: Play's until the emulator starts.
    connect(job, &PlayJob::prepared, verification, &DumpVerification::release);
    connect(job, &QThread::finished, this, [this] {
        if (job->phase == PlayJob::Phase::WriteBack)
            verification_->release();
    });
    update_button();
}

// The wait must come before the delete: destroying a QThread that still runs aborts the program.
PlayControl::~PlayControl() {
    job->canceled();
    job->requestInterruption();
    job->wait();
    delete job;
}

// `prompts` must not be null, as both questions are asked through it without a check.
void PlayControl::set_prompts(std::unique_ptr<PlayPrompts> prompts) {
    prompts_ = std::move(prompts);
}

void PlayControl::set_cartridge_identified(bool identified) {
    identified_ = identified;
    update_button();
}

// isRunning covers the time before started names the game; game_ covers the time from there until
// ended has been handled, even if the thread has already finished.
bool PlayControl::playing() const {
    return !game_.isEmpty() || job->isRunning();
}

void PlayControl::play_cartridge() {
    start(QString(), tab_->active_console());
}

void PlayControl::play_rom(const QString& rom, int console_type) {
    start(rom, console_type);
}

// Does nothing while a run is active, which also keeps the fields below from changing under the
// job's thread. They must all be set before job->start(). An empty `rom` stands for the cartridge
// in the dumper.
void PlayControl::start(const QString& rom, int console_type) {
    if (job->isRunning())
        return;
    job->phase = PlayJob::Phase::Play;
    // A console type other than SMS is played as MD.
    job->console = console_type == kestrel::SMS ? kestrel::Console::SMS : kestrel::Console::MD;
    job->rom = rom;
    job->emulator = kestrel::chosen_emulator();
    job->arguments = kestrel::emulator_arguments(job->emulator);
    // The shelf's library folder once one was chosen, else the data folder's.
    job->file_name = ShelfControl::library_folder();
    if (job->file_name.isEmpty())
        job->file_name = kestrel::utf8_text(kestrel::default_play_library().u8string());
    verification_->hold();
    // The job gets a pointer to the library, not a copy, hence the hold just before.
    job->dats = &verification_->library();
    tab_->info(rom.isEmpty() ? tr("Play: the cartridge's game, in %1.").arg(job->emulator)
                             : tr("Play: %1, in %2.").arg(rom, job->emulator));
    job->start();
    // The job is running but game_ is still empty, so the button shows "Play", disabled, until
    // started is called.
    update_button();
}

void PlayControl::started(const QString& game, const QString& emulator) {
    game_ = game;
    const QString line =
        tr("Playing %1 in %2; its save comes back when it ends").arg(game, emulator);
    status_line->setText(line);
    status_line->show();
    tab_->info(line);
    update_button();
}

// Called at the end of either run. The phase test lets only a Play run lead to the question, so a
// finished write-back does not ask again.
void PlayControl::ended(int outcome) {
    const auto ending = static_cast<kestrel::PlayOutcome>(outcome);
    game_.clear();
    status_line->hide();
    const kestrel::PlaySession* session = job->session();
    if (job->phase == PlayJob::Phase::Play && ending == kestrel::PlayOutcome::SaveTaken &&
        session) {
        const kestrel::PlayState& state = session->state();
        QString versions;
        // With no earlier save known, the text names the new save alone.
        if (state.before)
            versions += tr("On the cartridge: %1, SHA-1 %2\n")
                            .arg(QString::fromStdString(state.before->time),
                                 QString::fromStdString(state.before->sha1));
        versions += tr("New save: %1, SHA-1 %2")
                        .arg(QString::fromStdString(state.after->time),
                             QString::fromStdString(state.after->sha1));
        // The question waits until the run has ended, so that the write-back can start.
        job->wait();
        if (prompts_->write_back(tab_widget_, versions)) {
            // The same job runs again with the console, ROM and DATs that start gave it; only the
            // phase differs.
            job->phase = PlayJob::Phase::WriteBack;
            verification_->hold();
            job->start();
        } else {
            job->finish_session();
            tab_->info(tr("Play: the new save stays in the vault as version %1; Write to "
                          "cartridge in the Saves tab writes it later.")
                           .arg(QString::fromStdString(state.after->id)));
        }
    }
    update_button();
}

// Three states: idle gives "Play", enabled once a cartridge is identified; a run without a game,
// such as the preparation or a write-back, gives "Play" disabled; a run with a game gives "Stop
// the emulator" enabled.
void PlayControl::update_button() {
    const bool running = playing();
    play_button->setText(running && !game_.isEmpty() ? tr("Stop the emulator") : tr("Play"));
    play_button->setEnabled(running ? !game_.isEmpty() : identified_);
}
