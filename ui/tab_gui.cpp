/*
 * Builds the dump tab and runs its operations. A button handler gathers the user's choices, copies
 * them into a job object, disables the buttons and starts the job's thread, except that Info
 * leaves the buttons alone. Jobs answer with signals handled on the window's thread: log lines,
 * progress, and a result that ends in print_error, which turns the buttons on again. What Info
 * learns (title, serial game, mapper) is kept here for later dumps and save names. Jobs that read
 * the DATs run between a hold on verification, taken before the start, and the release on
 * finished.
 */
#include "ui/tab_gui.h"

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QSplitter>
#include <QVBoxLayout>
#include <algorithm>
#include <optional>
#include <utility>

#include "jobs/md_thread_dump.h"
#include "jobs/md_thread_info.h"
#include "jobs/play_job.h"
#include "jobs/save_memory_job.h"
#include "jobs/save_memory_lines.h"
#include "jobs/shelf_job.h"
#include "jobs/sms_thread_dump.h"
#include "jobs/sms_thread_info.h"
#include "operations/saves/save_vault.h"
#include "ui/console.h"
#include "ui/console_type.h"
#include "ui/contact_edge_view.h"
#include "ui/dump_file_name.h"
#include "ui/dump_verification.h"
#include "ui/dumper_presence.h"
#include "ui/log_append.h"
#include "ui/play_control.h"
#include "ui/save_folder.h"
#include "ui/save_path_dialog.h"
#include "ui/settings.h"
#include "ui/shelf_control.h"

namespace {

// Read-only, at least 400 pixels wide, blue-grey background, small fixed-pitch font.
void set_up_console(Console* console) {
    console->setReadOnly(true);
    console->setMinimumWidth(400);
    QPalette palette = QApplication::palette();
    palette.setBrush(QPalette::All, QPalette::Base, QBrush(QColor(112, 146, 190, 255)));
    console->setPalette(palette);
    console->setFont(QFont(QStringLiteral("Courier"), 9));
}

// Wires a job's three signals to the tab and the tab's Cancel button to the job.
template <typename Job>
void connect_job(TabGui* tab, Job* job) {
    // A job object lives in the window's thread while its run works on another, so signals emitted
    // by the run are queued and reach the tab in the window's thread. Cancel goes the other way:
    // canceled() is called directly on the window's thread, for idle jobs as well as the running
    // one.
    QObject::connect(job, &Job::set_progress, tab, &TabGui::setProgress);
    QObject::connect(job, &Job::error, tab, &TabGui::print_error);
    QObject::connect(job, &Job::log, tab, &TabGui::info);
    QObject::connect(tab->cancel_button, &QPushButton::clicked, job, &Job::canceled);
}

// The default first; a choice stored before keeps its number, whatever its row.
constexpr kestrel::SaveLayout kSaveLayouts[] = {
    kestrel::SaveLayout::OddBytes, kestrel::SaveLayout::Packed, kestrel::SaveLayout::Doubled,
    kestrel::SaveLayout::DoubledPadded};

// The layout choice beside the buttons, on the layout last chosen (the default at first).
QComboBox* make_save_layout_combo(QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setToolTip(QObject::tr("MD save file layout for Read SRAM"));
    // Narrow enough for the dump tab to fit an 800-pixel window; the open list shows the
    // choices whole.
    combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    combo->setMinimumContentsLength(24);
    for (kestrel::SaveLayout layout : kSaveLayouts) {
        // The layout's number travels as the row's data, so rows can be reordered without changing
        // what is stored or what start_save_memory_job reads.
        combo->addItem(kestrel::save_layout_choice_text(layout), static_cast<int>(layout));
    }
    // findData gives -1 for a stored number no row holds; max turns that into row 0, the default.
    combo->setCurrentIndex(
        std::max(0, combo->findData(static_cast<int>(remembered_save_layout()))));
    // activated fires only for a pick by the user, so setting the index above does not store
    // anything.
    QObject::connect(combo, QOverload<int>::of(&QComboBox::activated), combo, [combo](int) {
        remember_save_layout(static_cast<kestrel::SaveLayout>(combo->currentData().toInt()));
    });
    return combo;
}

}  // namespace

TabGui::TabGui(QWidget* parent) : QWidget(parent) {
    settings = new Settings(this);
    presence = new DumperPresence(this);

    button_column = new QVBoxLayout;
    top_row = new QHBoxLayout;
    bottom_row = new QHBoxLayout;
    main_layout = new QVBoxLayout;

    // The positions matter elsewhere: enable_buttons leaves out index 2, and the save writers test
    // index 4 to learn whether Write SRAM may run now.
    buttons[0] = new QPushButton(tr("Info"), this);
    buttons[1] = new QPushButton(tr("Dump"), this);
    buttons[2] = new QPushButton(tr("Flash"), this);
    buttons[3] = new QPushButton(tr("Read SRAM"), this);
    buttons[4] = new QPushButton(tr("Write SRAM"), this);

    console = new Console(this);
    set_up_console(console);

    contact_view = new ContactEdgeView;
    // The picture scrolls on its own where the log leaves it too little room.
    picture_scroll = new QScrollArea;
    picture_scroll->setFrameShape(QFrame::NoFrame);
    picture_scroll->setWidgetResizable(true);
    picture_scroll->setMinimumHeight(140);
    picture_scroll->setWidget(contact_view);
    // Hidden until show_diagnosis has something to draw; share_height gives a hidden picture no
    // height.
    picture_scroll->hide();

    progress = new QProgressBar;

    cancel_button = new QPushButton(tr("Cancel"), this);

    button_column->addSpacing(20);
    for (QPushButton* button : buttons) {
        button_column->addWidget(button);
    }
    save_layout_combo = make_save_layout_combo(this);
    button_column->addWidget(save_layout_combo);
    top_row->addWidget(settings);
    top_row->addLayout(button_column);
    bottom_row->addWidget(progress);
    bottom_row->addWidget(cancel_button);
    // The dumper line, the settings and the buttons scroll in a window too small for them,
    // rather than squeezing over each other.
    auto* controls = new QWidget;
    auto* controls_layout = new QVBoxLayout(controls);
    controls_layout->setContentsMargins(0, 0, 0, 0);
    controls_layout->addWidget(presence);
    controls_layout->addLayout(top_row);
    controls_scroll = new QScrollArea;
    controls_scroll->setFrameShape(QFrame::NoFrame);
    controls_scroll->setWidgetResizable(true);
    controls_scroll->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    controls_scroll->setMinimumHeight(80);
    controls_scroll->setWidget(controls);
    // Above one another, the lines between them for the user to move: the controls, the
    // log (which takes what the window gives) and the picture of a diagnosis.
    page_split = new QSplitter(Qt::Vertical);
    page_split->setChildrenCollapsible(false);
    page_split->addWidget(controls_scroll);
    page_split->addWidget(console);
    page_split->addWidget(picture_scroll);
    // Only the log has a stretch factor, so extra window height goes to it while the controls and
    // the picture keep theirs.
    page_split->setStretchFactor(0, 0);
    page_split->setStretchFactor(1, 1);
    page_split->setStretchFactor(2, 0);
    main_layout->addWidget(page_split, 1);
    main_layout->addLayout(bottom_row);
    main_layout->addStretch(0);
    setLayout(main_layout);

    // The range is 0 to 1 because a progress bar with both ends at 0 shows a busy animation
    // instead of an empty bar.
    setProgress(0, 1);
    // Needs presence and cancel_button to exist already, as it reads the one and switches the
    // other.
    enable_buttons(true);
    console_type = kestrel::MD;

    // The jobs get no parent, so Qt does not delete them with the tab; the destructor does it once
    // their threads have ended.
    sms_info_job = new smsThreadInfo;
    connect_job(this, sms_info_job);
    sms_dump_job = new smsThreadDump;
    connect_job(this, sms_dump_job);
    md_info_job = new mdThreadInfo;
    connect_job(this, md_info_job);
    md_dump_job = new mdThreadDump;
    connect_job(this, md_dump_job);
    verification = new DumpVerification(this);
    // A dump or identify job reads the DATs on its thread until it has finished; reloads
    // wait till then.
    for (QThread* job :
         std::initializer_list<QThread*>{sms_dump_job, md_dump_job, sms_info_job, md_info_job}) {
        // Each of these four is started after one hold. The save memory job is left out because it
        // is started without a hold, and a release for it would have no partner.
        connect(job, &QThread::finished, verification, &DumpVerification::release);
    }
    // The console is stored with the title, since the user may switch consoles afterwards.
    // push_read_rom and push_read_ram use the title only while the same console is selected.
    connect(md_info_job, &mdThreadInfo::title_learned, this,
            [this](const QString& title) { learn_title(kestrel::MD, title); });
    connect(sms_info_job, &smsThreadInfo::title_learned, this,
            [this](const QString& title) { learn_title(kestrel::SMS, title); });
    connect(md_info_job, &mdThreadInfo::serial_game_learned, this,
            [this](const QString& game) { learned_serial_game_ = game; });
    connect(sms_info_job, &smsThreadInfo::serial_game_learned, this,
            [this](const QString& game) { learned_serial_game_ = game; });
    connect(sms_info_job, &smsThreadInfo::mapper_learned, this,
            [this](int mapper) { learned_sms_mapper_ = static_cast<kestrel::SmsMapper>(mapper); });
    connect(md_dump_job, &mdThreadDump::serial_game_refuted, this, &TabGui::forget_serial_game);
    connect(sms_dump_job, &smsThreadDump::serial_game_refuted, this, &TabGui::forget_serial_game);
    connect(md_dump_job, &mdThreadDump::reads_diagnosed, this, &TabGui::show_diagnosis);
    connect(sms_dump_job, &smsThreadDump::reads_diagnosed, this, &TabGui::show_diagnosis);
    connect(md_dump_job, &mdThreadDump::image_verified, this, &TabGui::diagnosed_image_verified);
    connect(sms_dump_job, &smsThreadDump::image_verified, this, &TabGui::diagnosed_image_verified);
    save_memory_job = new SaveMemoryJob;
    connect_job(this, save_memory_job);
    connect(save_memory_job, &SaveMemoryJob::other_game_refused, this,
            [this](const QString& cartridge, const QString& save) {
                // Only remembered here, because the job is still running and could not be started
                // again yet. The version is copied from the job before a later start overwrites
                // it.
                other_game_ = {save_memory_job->version, cartridge, save};
            });
    // Asked once the refusing run has ended and its result is in the log.
    connect(save_memory_job, &QThread::finished, this, [this] {
        // An empty version means that this run refused nothing, which is the usual case;
        // confirm_other_game empties it again when it takes it.
        if (!other_game_.version.isEmpty())
            confirm_other_game();
    });
    prompts_ = std::make_unique<DialogSaveMemoryPrompts>();

    // A dumper a run of the window just used is no newcomer when the watch next looks.
    for (QThread* job : std::initializer_list<QThread*>{sms_dump_job, md_dump_job, sms_info_job,
                                                        md_info_job, save_memory_job}) {
        connect(job, &QThread::finished, presence, [this] { presence->look(false); });
    }
    shelf = new ShelfControl(this, this, verification);
    button_column->addWidget(shelf->shelf_button);
    button_column->addWidget(shelf->end_button);
    button_column->addWidget(shelf->zip_box);
    // Shelf dumps report through the same slots as the others, so print_error also turns the tab's
    // buttons on after each cartridge.
    connect_job(this, shelf->job);
    connect(shelf->job, &ShelfJob::reads_diagnosed, this, &TabGui::show_diagnosis);
    connect(shelf->job, &ShelfJob::image_verified, this, &TabGui::diagnosed_image_verified);
    connect(shelf->job, &QThread::finished, presence, [this] { presence->look(false); });
    play = new PlayControl(this, this, verification);
    button_column->addWidget(play->play_button);
    button_column->addWidget(play->settings_button);
    // Placed by the splitter's index plus one, which puts the status line directly below it and
    // above the progress row.
    main_layout->insertWidget(main_layout->indexOf(page_split) + 1, play->status_line);
    connect(play->job, &PlayJob::log, this, &TabGui::info);
    connect(play->job, &PlayJob::set_progress, this, &TabGui::setProgress);
    connect(play->job, &PlayJob::reads_diagnosed, this, &TabGui::show_diagnosis);
    // Play is offered once Info identified the cartridge now in the dumper.
    for (QThread* job : std::initializer_list<QThread*>{md_info_job, sms_info_job})
        connect(job, &QThread::started, play, [this] { play->set_cartridge_identified(false); });
    connect(md_info_job, &mdThreadInfo::title_learned, play,
            [this] { play->set_cartridge_identified(true); });
    connect(sms_info_job, &smsThreadInfo::title_learned, play,
            [this] { play->set_cartridge_identified(true); });
    connect(play->job, &QThread::finished, presence, [this] { presence->look(false); });
    connect(presence, &DumperPresence::arrived, this, &TabGui::dumper_arrived);
    connect(presence, &DumperPresence::another_arrived, this,
            [this](const QString& newcomer, const QString& used) {
                info(tr("Another dumper is there: %1. The operations go on using %2 until you "
                        "choose another above.")
                         .arg(newcomer, used));
            });
    connect(presence, &DumperPresence::changed, this, [this] {
        // Cancel is enabled exactly when enable_buttons(false) was called last, so it serves as
        // the sign of a running operation. Without this test, a change in the dumpers would turn
        // the buttons on in the middle of a dump.
        if (!cancel_button->isEnabled()) {
            enable_buttons(true);
        }
    });

    connect(buttons[0], &QPushButton::clicked, this, &TabGui::push_info);
    connect(buttons[1], &QPushButton::clicked, this, &TabGui::push_read_rom);
    connect(buttons[3], &QPushButton::clicked, this, &TabGui::push_read_ram);
    connect(buttons[2], &QPushButton::clicked, this, &TabGui::push_write_flash);
    connect(buttons[4], &QPushButton::clicked, this, &TabGui::push_write_ram);

    info(tr("Please select a console"));
    info(tr("Default is MD\r\n"));
}

TabGui::~TabGui() {
    // No job may still be running once the window is gone: a cancelled dump stops after
    // its current piece and writes no file; only then are the jobs deleted. A run clears
    // cancel_flag as it begins, so a job started a moment ago is also asked to stop
    // through its thread, whose request only a new start clears.
    sms_info_job->canceled();
    sms_dump_job->canceled();
    md_info_job->canceled();
    md_dump_job->canceled();
    save_memory_job->canceled();
    shelf->job->canceled();
    const std::initializer_list<QThread*> jobs{sms_info_job, sms_dump_job,    md_info_job,
                                               md_dump_job,  save_memory_job, shelf->job};
    // All jobs are asked to stop before the first wait, so they wind down side by side and the
    // window does not wait for them one after another.
    for (QThread* job : jobs) {
        job->requestInterruption();
    }
    for (QThread* job : jobs) {
        job->wait();
    }
    // Deleting a QThread that still runs ends the program, so this loop must stay after the waits.
    for (QThread* job : jobs) {
        delete job;
    }
}

void TabGui::select_console(int type) {
    // An identification holds for the console it was made on, so a switch withdraws it. The
    // learned title is kept, as its own console check guards it.
    play->set_cartridge_identified(false);
    if (type == kestrel::MD) {
        info(QStringLiteral("Select MD."));
    } else if (type == kestrel::SMS) {
        info(QStringLiteral("Select SMS."));
    }
    settings->set_console(type);
    console_type = type;
}

// Cancel is the opposite of the operation buttons. With flag set, no dumper there and the option
// to need one, Info, Dump, Read SRAM and Write SRAM end up disabled and only Flash stays on.
void TabGui::enable_buttons(bool flag) {
    for (QPushButton* button : buttons) {
        button->setEnabled(flag);
    }
    cancel_button->setEnabled(!flag);
    // Flash stays: it only says that writing is not offered.
    if (flag && presence->buttons_only_with_dumper() && !presence->dumper_there()) {
        for (int index : {0, 1, 3, 4}) {
            buttons[index]->setEnabled(false);
        }
    }
}

void TabGui::dumper_arrived() {
    // The picture and the mapper were of the cartridge before: a dumper that comes may bring
    // another.
    forget_diagnosis();
    // Back to the default mapper, so that a dump made before the next Info does not use what was
    // learned from the cartridge before.
    learned_sms_mapper_ = kestrel::SmsMapper::Sega;
    // In a shelf session a dumper that comes brings the next cartridge.
    if (shelf->active()) {
        shelf->dumper_arrived();
        // Returning here also keeps the automatic Info below from using the dumper at the same
        // time as the shelf job.
        return;
    }
    const bool running = md_info_job->isRunning() || sms_info_job->isRunning() ||
                         md_dump_job->isRunning() || sms_dump_job->isRunning() ||
                         save_memory_job->isRunning();
    if (presence->identifies_on_arrival() && !running) {
        push_info();
    }
}

int TabGui::chosen_rom_size() const {
    return settings->rom_size;
}

bool TabGui::dumper_there() const {
    return presence->dumper_there();
}

void TabGui::setProgress(int ile, int max) {
    progress->setMinimum(0);
    progress->setMaximum(max);
    progress->setValue(ile);
}

void TabGui::info(QString text) {
    kestrel::append_log_line(console, text);
}

// Ends an operation: 0 logs failure and 1 success, while any other value logs no verdict. The
// separator, the empty progress bar and the enabled buttons follow in every case, so a job that
// never emits error would leave the tab disabled.
void TabGui::print_error(int err) {
    if (err == 0) {
        info(tr(">Operation failure."));
    } else if (err == 1) {
        info(tr(">Success!"));
    }
    info(kestrel::kLogSeparator);
    setProgress(0, 1);
    enable_buttons(true);
}

void TabGui::push_info() {
    // The picture belongs to the dump before, perhaps of another cartridge.
    forget_diagnosis();
    // A run still going takes no second start, nor a second hold on the DATs.
    if (console_type == kestrel::SMS && !sms_info_job->isRunning()) {
        sms_info_job->owner = this;
        sms_info_job->dats = &verification->library();
        verification->hold();
        log_dumper_in_use();
        sms_info_job->start(QThread::NormalPriority);
    } else if (console_type == kestrel::MD && !md_info_job->isRunning()) {
        md_info_job->owner = this;
        md_info_job->dats = &verification->library();
        verification->hold();
        log_dumper_in_use();
        md_info_job->start(QThread::NormalPriority);
    }
}

// Asks for the file first and changes nothing if that is canceled; only then does it fill in the
// job of the selected console and start it. All of the job's fields must be set before start,
// because its thread reads them from then on.
void TabGui::push_read_rom() {
    QString filter;
    QString extension;
    if (console_type == kestrel::SMS) {
        filter = tr("SMS Rom (*.sms)");
        extension = QStringLiteral(".sms");
    } else if (console_type == kestrel::MD) {
        filter = tr("MD Rom (*.md)");
        extension = QStringLiteral(".md");
    } else {
        return;
    }
    // A title learned on the other console is dropped here, so an SMS name is never proposed for
    // an MD dump. An empty title leaves the choice of name to proposed_dump_path.
    const QString title = learned_console_ == console_type ? learned_title_ : QString();
    const QString proposed =
        kestrel::proposed_dump_path(kestrel::last_dump_folder(), title, extension);
    // Beside the image, a TorrentZip archive holding it.
    const QString path =
        ask_save_path(this, tr("Read ROM to..."), proposed, {filter, tr("Zip archive (*.zip)")},
                      {extension, QStringLiteral(".zip")});
    if (path.isEmpty()) {
        return;
    }
    const QString serial_game = learned_console_ == console_type ? learned_serial_game_ : QString();
    kestrel::remember_dump_folder(path);
    QThread* job = nullptr;
    if (console_type == kestrel::SMS) {
        sms_dump_job->file_name = path;
        sms_dump_job->rom_size = settings->rom_size;
        sms_dump_job->dats = &verification->library();
        sms_dump_job->second_read = verification->second_read();
        sms_dump_job->serial_game = serial_game;
        // Only the SMS job takes a mapper. It is what the last Info learned, or Sega after a
        // dumper has arrived since.
        sms_dump_job->mapper = learned_sms_mapper_;
        job = sms_dump_job;
    } else {
        md_dump_job->file_name = path;
        md_dump_job->rom_size = settings->rom_size;
        md_dump_job->dats = &verification->library();
        md_dump_job->second_read = verification->second_read();
        md_dump_job->serial_game = serial_game;
        job = md_dump_job;
    }
    enable_buttons(false);
    // The picture belongs to the dump before: this one shows its own, if its reads differ.
    forget_diagnosis();
    verification->hold();
    log_dumper_in_use();
    job->start(QThread::NormalPriority);
    // Although logged after the start, this line comes before those the job emits from its own
    // thread: they wait in the event queue until this handler returns.
    info(tr("Reading data from ROM to file:") + QLatin1Char('\n') + path);
}

void TabGui::log_dumper_in_use() {
    const QString dumper = presence->chosen_dumper_text();
    if (!dumper.isEmpty())
        info(tr("Using the dumper %1.").arg(dumper));
}

void TabGui::forget_diagnosis() {
    picture_scroll->hide();
    contact_view->set_diagnosis({});
}

void TabGui::diagnosed_image_verified() {
    // Without a picture on show there is nothing to mark, as for a dump whose reads were not
    // diagnosed. isVisibleTo(this) asks whether the picture would show within the tab, so the mark
    // is set even while another tab is in front.
    if (contact_view->isVisibleTo(this))
        contact_view->set_verified(true);
}

void TabGui::show_diagnosis(const kestrel::Diagnosis& diagnosis) {
    contact_view->set_diagnosis(diagnosis);
    // Shown before the heights are shared, because share_height gives the picture room only once
    // it counts as visible.
    picture_scroll->show();
    share_height();
}

// Divides the splitter's height among controls, log and picture. With room 600, a log minimum of
// 70, controls wanting 300 and a picture wanting 400 (minimum 140), the controls may take up to
// 390 and get 300. Of the 300 left the log keeps at least 100, so the picture gets 200. Without a
// picture the log would have all 300.
void TabGui::share_height() {
    const QList<int> sizes = page_split->sizes();
    const int room = sizes[0] + sizes[1] + sizes[2];
    const int log_least = console->minimumSizeHint().height();
    const int picture_least =
        picture_scroll->isVisibleTo(this) ? picture_scroll->minimumHeight() : 0;
    // The controls whole where they fit; then the picture whole, leaving the log a third
    // of what is left at least; the log the rest.
    const int controls =
        std::clamp(controls_scroll->widget()->sizeHint().height(), controls_scroll->minimumHeight(),
                   std::max(controls_scroll->minimumHeight(), room - log_least - picture_least));
    const int left = room - controls;
    const int picture =
        picture_least == 0
            ? 0
            : std::clamp(contact_view->sizeHint().height(), picture_least,
                         std::max(picture_least, left - std::max(log_least, left / 3)));
    page_split->setSizes({controls, left - picture, picture});
    // The newest line stays in view in a log made shorter.
    console->ensureCursorVisible();
}

void TabGui::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Shared on the first show only, when the splitter has real sizes to divide. Later shows leave
    // the lines where the user moved them; a new diagnosis still shares the height again.
    if (!shown_) {
        shown_ = true;
        share_height();
    }
}

void TabGui::learn_title(int console, const QString& title) {
    learned_console_ = console;
    learned_title_ = title;
}

void TabGui::forget_serial_game() {
    // The name came from the serial: the cartridge proved to be something else.
    if (learned_title_ == learned_serial_game_)
        learned_title_.clear();
    learned_serial_game_.clear();
}

void TabGui::set_save_memory_prompts(std::unique_ptr<SaveMemoryPrompts> prompts) {
    // prompts_ is used without a null check by the save handlers, so a real object must be passed.
    prompts_ = std::move(prompts);
}

void TabGui::push_read_ram() {
    const bool md = console_type == kestrel::MD;
    const QString filter = md ? tr("MD save (*.srm)") : tr("SMS save (*.sav)");
    // Named after the cartridge when Info learned its title, else "save".
    const QString title = learned_console_ == console_type ? learned_title_ : QString();
    const QString name = kestrel::safe_file_name(title);
    // With no usable title the proposal is save.srm on MD and save.sav on SMS.
    const QString proposed = (name.isEmpty() ? QStringLiteral("save") : name) +
                             (md ? QStringLiteral(".srm") : QStringLiteral(".sav"));
    const QString path = prompts_->read_path(this, in_last_save_folder(proposed), filter);
    if (path.isEmpty()) {
        return;
    }
    remember_save_folder(path);
    start_save_memory_job(static_cast<int>(SaveMemoryJob::Direction::Read), path);
    info(tr("Reading SRAM to file:") + QLatin1Char('\n') + path);
}

void TabGui::push_write_flash() {
    info(tr("Writing flash cartridges is not offered."));
}

// Logs the reason itself, so a caller only has to return when this gives true. Both write paths
// ask it first: a write now would be at odds with the save the emulator is about to bring back.
bool TabGui::held_back_by_play() {
    if (!play->playing())
        return false;
    info(tr("Write SRAM waits while %1 is played: its save comes back when the emulator ends.")
             .arg(play->playing_game().isEmpty() ? tr("a game") : play->playing_game()));
    return true;
}

void TabGui::push_write_ram() {
    if (held_back_by_play())
        return;
    const bool md = console_type == kestrel::MD;
    const QString filter =
        (md ? tr("MD save (*.srm)") : tr("SMS save (*.sav)")) + tr(";;All files (*)");
    const QString path = prompts_->write_path(this, last_save_folder(), filter);
    if (path.isEmpty()) {
        return;
    }
    // Remembered before the question, so the folder is kept even when the write is then declined.
    remember_save_folder(path);
    const QString question =
        tr("Write %1 into the save memory of the %2 cartridge in the dumper?\n\nThe save now on "
           "the cartridge is kept first in the save vault.")
            .arg(path, md ? tr("Mega Drive") : tr("Master System"));
    if (!prompts_->confirm_write(this, question)) {
        info(tr("Write SRAM canceled."));
        return;
    }
    start_save_memory_job(static_cast<int>(SaveMemoryJob::Direction::Write), path);
    info(tr("Writing SRAM from file:") + QLatin1Char('\n') + path);
}

void TabGui::write_save_version(const QString& id) {
    if (held_back_by_play())
        return;
    // This can be called without a click on Write SRAM, so the button's state is tested by hand.
    // Otherwise a second job could be set up while another operation uses the dumper.
    if (!buttons[4]->isEnabled()) {
        info(tr("Wait for the running operation to end before writing a save."));
        return;
    }
    // Looked up only to name the game in the question; the job itself gets the id. An id the vault
    // does not find gives an empty name to save_game_text.
    const std::optional<kestrel::SaveVersion> version =
        kestrel::SaveVault(kestrel::default_save_vault_folder()).find(id.toStdString());
    const QString game = kestrel::save_game_text(version ? version->game.name : std::string());
    const QString question =
        tr("Write save version %1 of %2 into the save memory of the %3 cartridge in the "
           "dumper?\n\nThe cartridge's header is checked first: if it is another game's, "
           "nothing is written without asking again. The save now on the cartridge is kept "
           "first in the save vault.")
            .arg(id, game, console_type == kestrel::MD ? tr("Mega Drive") : tr("Master System"));
    if (!prompts_->confirm_write(this, question)) {
        info(tr("Write SRAM canceled."));
        return;
    }
    // The path is empty and the id filled, the reverse of push_write_ram: that is how the job is
    // given a vault version instead of a file.
    start_save_memory_job(static_cast<int>(SaveMemoryJob::Direction::Write), QString(), id);
    info(tr("Writing SRAM from save version:") + QLatin1Char('\n') + id);
}

void TabGui::confirm_other_game() {
    // Taken out and cleared in one step before the dialog opens, so the same refusal is not asked
    // about twice. The local copy also keeps the three references below valid while the job is set
    // up again.
    const OtherGameWrite refused = std::exchange(other_game_, {});
    const QString& id = refused.version;
    const QString& cartridge = refused.cartridge;
    const QString& save = refused.save;
    const QString question =
        tr("The cartridge in the dumper is %1, but save version %2 is a save of %3.\n\nWrite "
           "the save of %3 into the cartridge of %1 all the same? The save now on the "
           "cartridge is kept first in the save vault.")
            .arg(cartridge, id, save);
    // The button is tested first, so no question appears if another operation has begun. It also
    // means that the refusing run must have reached print_error by now, since that is what enables
    // the button.
    if (!buttons[4]->isEnabled() || !prompts_->confirm_write(this, question)) {
        info(tr("Write SRAM canceled."));
        return;
    }
    // The final true lets this one run write despite the mismatch. start_save_memory_job sets the
    // flag anew at each start, so the permission does not carry over to later writes.
    start_save_memory_job(static_cast<int>(SaveMemoryJob::Direction::Write), QString(), id, true);
    info(tr("Writing SRAM from save version:") + QLatin1Char('\n') + id);
}

// The single way into the save memory job, for reading, for writing a file and for writing a
// version. It sets each of these fields at every start, because the job object is reused and would
// otherwise keep values from the run before.
void TabGui::start_save_memory_job(int direction, const QString& path, const QString& version,
                                   bool other_game_allowed) {
    SaveMemoryJob* job = save_memory_job;
    job->direction = static_cast<SaveMemoryJob::Direction>(direction);
    job->other_game_allowed = other_game_allowed;
    // Any console other than MD is treated as SMS here. The md fields below are filled in either
    // way, from whatever the panel now holds.
    job->console = console_type == kestrel::MD ? kestrel::Console::MD : kestrel::Console::SMS;
    job->file_name = path;
    job->version = version;
    job->layout = static_cast<kestrel::SaveLayout>(save_layout_combo->currentData().toInt());
    // The panel's RAM TYPE row 1 is "EEP"; its RAM SIZE is bytes.
    job->md.eeprom = settings->ram_type == 1;
    job->md.ram_size = static_cast<std::uint32_t>(settings->ram_size);
    job->md.rom_size = static_cast<std::uint32_t>(settings->rom_size);
    // Done before the start, so the buttons are already off, and Cancel on, when the job's result
    // arrives to switch them back.
    enable_buttons(false);
    log_dumper_in_use();
    job->start(QThread::NormalPriority);
}
