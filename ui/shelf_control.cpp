/*
 * Runs a session that dumps one cartridge after another into a single library folder. press_shelf
 * opens the session or takes the next cartridge, and dumper_arrived takes one when the hardware
 * comes back; both lead to start_cartridge, which fills in the job on the window's thread and
 * starts it. The job reports back through count, which feeds the tally, and its finished signal
 * turns the two session buttons on again. end_session prints the tally. active_ marks an open
 * session, and job->isRunning() keeps a second cartridge from starting over the first.
 */
#include "ui/shelf_control.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSettings>

#include "jobs/shelf_job.h"
#include "ui/console_type.h"
#include "ui/dump_verification.h"
#include "ui/shelf_tab.h"

namespace {

const QString kLibraryKey = QStringLiteral("shelf/library");
const QString kZipKey = QStringLiteral("shelf/torrentzip");

}  // namespace

ShelfControl::ShelfControl(ShelfTab* tab, QWidget* tab_widget, DumpVerification* verification)
    : QObject(tab_widget), tab_(tab), tab_widget_(tab_widget), verification_(verification) {
    shelf_button = new QPushButton(tr("Shelf…"), tab_widget);
    shelf_button->setToolTip(tr("Dump cartridges one after another into a library folder"));
    end_button = new QPushButton(tr("End shelf"), tab_widget);
    end_button->setEnabled(false);
    zip_box = new QCheckBox(tr("Zip archives"), tab_widget);
    zip_box->setToolTip(
        tr("Keep each shelved image in a TorrentZip archive named after its DAT game"));
    // Set before the toggled connection below is made, so restoring the stored choice does not
    // write it back.
    zip_box->setChecked(QSettings().value(kZipKey, false).toBool());
    connect(zip_box, &QCheckBox::toggled, this,
            [](bool checked) { QSettings().setValue(kZipKey, checked); });

    job = new ShelfJob;
    connect(job, &ShelfJob::cartridge_done, this, &ShelfControl::count);
    connect(job, &QThread::finished, verification, &DumpVerification::release);
    // The session buttons come back only here, after start_cartridge disabled them. The text
    // depends on last_failed_, so count must have run for this cartridge before the job finishes.
    connect(job, &QThread::finished, this, [this] {
        shelf_button->setEnabled(true);
        end_button->setEnabled(true);
        // A cartridge that gave no image is worth another go once the log's advice is taken.
        tab_->info(last_failed_
                       ? tr("Shelf: press Next cartridge to dump this cartridge again, or put in "
                            "the next cartridge and press Next cartridge, or unplug the dumper "
                            "and plug it in again.")
                       : tr("Shelf: put in the next cartridge and press Next cartridge, or unplug "
                            "the dumper and plug it in again."));
    });
    connect(shelf_button, &QPushButton::clicked, this, &ShelfControl::press_shelf);
    connect(end_button, &QPushButton::clicked, this, &ShelfControl::end_session);

    confirm_ = [tab_widget](int proposed) {
        return QMessageBox::question(
                   tab_widget, tr("Shelf"),
                   tr("Nothing states this cartridge's ROM size. Dump it at %1 Kbytes, the ROM "
                      "SIZE chosen?")
                       .arg(proposed / 1024)) == QMessageBox::Yes;
    };
    // Asked on the job's thread, answered on the window's.
    job->confirm_size = [this]() -> std::optional<std::uint32_t> {
        std::optional<std::uint32_t> size;
        // The blocking call holds the job's thread until the lambda has returned, which is why it
        // may write to the local size by reference. Calling confirm_size from the window's own
        // thread would deadlock.
        QMetaObject::invokeMethod(
            this,
            [this, &size] {
                const int proposed = tab_->chosen_rom_size();
                // A chosen size of 0 asks nothing, and like a refusal it leaves size empty. An
                // accepted 524288 is shown to the user as 512 Kbytes and returned in bytes.
                if (proposed > 0 && confirm_(proposed))
                    size = static_cast<std::uint32_t>(proposed);
            },
            Qt::BlockingQueuedConnection);
        return size;
    };
}

QString ShelfControl::library_folder() {
    return QSettings().value(kLibraryKey).toString();
}

void ShelfControl::set_size_confirmation(std::function<bool(int proposed)> confirm) {
    confirm_ = std::move(confirm);
}

void ShelfControl::press_shelf() {
    if (job->isRunning())
        return;
    if (!active_) {
        library_ = library_folder();
        if (library_.isEmpty()) {
            library_ = QFileDialog::getExistingDirectory(
                tab_widget_, tr("Library folder for the shelf"), QStringLiteral("."));
            // Closing the folder dialog leaves active_ false and stores nothing, so the next press
            // asks again.
            if (library_.isEmpty())
                return;
            QSettings().setValue(kLibraryKey, library_);
        }
        active_ = true;
        tally_ = {};
        shelf_button->setText(tr("Next cartridge"));
        end_button->setEnabled(true);
        tab_->info(tr("Shelf: dumping cartridges into %1").arg(library_));
    }
    // The session stays open without a dumper: dumper_arrived then starts the first cartridge
    // without another press.
    if (tab_->dumper_there())
        start_cartridge();
    else
        tab_->info(tr("Shelf: waiting for the dumper."));
}

void ShelfControl::dumper_arrived() {
    if (active_ && !job->isRunning())
        start_cartridge();
}

void ShelfControl::start_cartridge() {
    job->console =
        tab_->active_console() == kestrel::SMS ? kestrel::Console::SMS : kestrel::Console::MD;
    job->file_name = library_;
    job->dats = &verification_->library();
    job->second_read = verification_->second_read();
    job->form = zip_box->isChecked() ? kestrel::ImageForm::TorrentZip : kestrel::ImageForm::Plain;
    shelf_button->setEnabled(false);
    end_button->setEnabled(false);
    tab_->enable_buttons(false);
    tab_->forget_diagnosis();
    // Taken before the job starts, since the job was just given a pointer to the DAT library. The
    // release connected to finished gives it back, so each start needs exactly one hold.
    verification_->hold();
    tab_->log_dumper_in_use();
    job->start(QThread::NormalPriority);
}

void ShelfControl::count(int outcome, bool verified) {
    kestrel::ShelfResult result;
    result.outcome = static_cast<kestrel::ShelfOutcome>(outcome);
    if (verified)
        result.witness = kestrel::DumpWitness::Dat;
    tally_.count(result);
    // A failed cartridge still counts in the tally; this flag only changes the advice shown when
    // the job finishes.
    last_failed_ = !kestrel::image_kept(result.outcome);
}

void ShelfControl::end_session() {
    // Refused during a dump, so the summary cannot miss the cartridge still being read.
    if (!active_ || job->isRunning())
        return;
    active_ = false;
    shelf_button->setText(tr("Shelf…"));
    end_button->setEnabled(false);
    // Verified counts the images already there too: it follows both.
    tab_->info(tr("Shelf: %1 dumped, %2 already there, %3 of them verified, %4 failed")
                   .arg(tally_.dumped)
                   .arg(tally_.already_there)
                   .arg(tally_.verified)
                   .arg(tally_.failed));
}
