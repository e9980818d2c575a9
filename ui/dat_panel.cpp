#include "ui/dat_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "catalog/dat_library.h"
#include "jobs/collection_job.h"
#include "jobs/job_texts.h"
#include "operations/dump/dump_history.h"
#include "operations/library/collection_filter.h"
#include "ui/dump_verification.h"

namespace {

QString consoles_text(kestrel::DatConsoles consoles) {
    switch (consoles) {
        case kestrel::DatConsoles::MD:
            return QObject::tr("Mega Drive");
        case kestrel::DatConsoles::SMS:
            return QObject::tr("Master System");
        case kestrel::DatConsoles::Both:
            return QObject::tr("Mega Drive, Master System");
        case kestrel::DatConsoles::None:
            break;
    }
    return QObject::tr("none (another system)");
}

// The number of entries, and what could not be read or what the DAT cannot do, with the
// unread entries' lines in the tooltip.
QString entries_text(const kestrel::DatFile& dat) {
    QString text = QString::number(dat.entries.size());
    if (!kestrel::verifies_anything(dat))
        text += QObject::tr(", verifies nothing");
    if (dat.unread_count > 0)
        text += QObject::tr(", %1 not read").arg(dat.unread_count);
    return text;
}

QString unread_tooltip(const kestrel::DatFile& dat) {
    QStringList lines;
    for (const kestrel::DatUnread& rom : dat.unread)
        lines << QObject::tr("line %1: %2").arg(rom.line).arg(kestrel::shown_text(rom.what));
    if (dat.unread_count > dat.unread.size())
        lines << QObject::tr("and %1 more").arg(dat.unread_count - dat.unread.size());
    return lines.join('\n');
}

QTreeWidget* make_table(const QStringList& columns, QWidget* parent) {
    auto* table = new QTreeWidget(parent);
    table->setHeaderLabels(columns);
    table->setRootIsDecorated(false);
    table->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->setMinimumHeight(40);
    return table;
}

// A row whose first column shows the file's name, with its whole path as the tooltip.
// A DAT's texts are shown escaped, its path too (a file name may hold anything).
QTreeWidgetItem* file_row(QTreeWidget* table, const std::string& path, QStringList rest) {
    const QString full = kestrel::shown_text(path);
    rest.prepend(QFileInfo(full).fileName());
    auto* item = new QTreeWidgetItem(table, rest);
    item->setToolTip(0, full);
    return item;
}

// The SHA-1 of a file's content; the path itself when it cannot be read, so that such a
// file stays a row of its own.
QByteArray content_key(const std::string& path) {
    QFile file(QString::fromStdString(path));
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file))
        return QByteArray::fromStdString(path);
    return hash.result();
}

// The dump history's file, and its time of last change (invalid when there is none).
QDateTime history_time() {
    const std::filesystem::path file = kestrel::default_history_file();
    return file.empty() ? QDateTime()
                        : QFileInfo(QString::fromStdString(file.u8string())).lastModified();
}

// The games had second, beside the file: the column a collector reads, never scrolled away
// by long names.
enum Column { kFileColumn, kHaveColumn, kNameColumn, kVersionColumn, kEntriesColumn };

// A file name is cut where it would take more than a third of the list's width or this many
// average characters; its tooltip has it whole.
constexpr int kFileColumnCharacters = 28;
constexpr int kFileColumnShare = 3;

// The second-read choices in the combo's order.
constexpr kestrel::SecondRead kSecondReads[] = {
    kestrel::SecondRead::WhenUnverified, kestrel::SecondRead::Never, kestrel::SecondRead::Always};

}  // namespace

DatPanel::DatPanel(DumpVerification* verification, QWidget* parent)
    : QWidget(parent), verification_(verification) {
    folder_label = new QLabel(this);
    folder_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    folder_label->setWordWrap(true);

    dat_list = make_table(
        {tr("File"), tr("Games"), tr("Name"), tr("Version"), tr("Entries"), tr("Consoles")}, this);
    dat_list->header()->setSectionResizeMode(kFileColumn, QHeaderView::Interactive);
    dat_list->viewport()->installEventFilter(this);
    collection_label = new QLabel(this);
    collection_label->setToolTip(
        tr("A game is had when an image file holds each of its ROMs with the size and every "
           "hash the DAT lists; the image files are those in the folders of the dumps made"));
    missing_search = new QLineEdit(this);
    missing_search->setPlaceholderText(tr("Search the missing games"));
    other_versions = new QCheckBox(tr("Betas, demos and re-releases too"), this);
    other_versions->setToolTip(
        tr("Also list the missing pre-release versions (beta, proto, sample, demo), pirate and "
           "unlicensed carts and re-releases on other systems and services"));
    one_per_title = new QCheckBox(tr("One game a title (1G1R)"), this);
    one_per_title->setToolTip(
        tr("List one game of each title: released in the USA, else Europe, else Japan (World "
           "serves each), then the newest revision"));
    missing_count = new QLabel(this);
    missing_count->setWordWrap(true);
    missing_list = new QListWidget(this);
    missing_list->setMinimumHeight(30);
    count_button = new QPushButton(tr("Count games"), this);
    count_button->setToolTip(
        tr("Count again which games of each DAT you have: an image file whose hashes the DAT "
           "lists, in the folders of the dumps made"));
    collection_job_ = new CollectionJob(this);
    error_list = make_table({tr("File"), tr("Line"), tr("Reason")}, this);

    added_list = new QListWidget(this);
    added_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    added_list->setMinimumHeight(30);
    add_button = new QPushButton(tr("Add..."), this);
    add_button->setToolTip(tr("Copy DAT files from anywhere into the DAT folder"));
    remove_button = new QPushButton(tr("Remove"), this);
    remove_button->setToolTip(
        tr("Take the selected DATs off: added files off the list, files of the DAT folder "
           "into its \"removed\" folder"));
    reload_button = new QPushButton(tr("Reload"), this);
    waiting_label = new QLabel(tr("The DATs load again once the running dump has ended."), this);
    note_label = new QLabel(this);
    note_label->setWordWrap(true);
    note_label->hide();

    second_read_combo = new QComboBox(this);
    second_read_combo->setToolTip(tr("When a dump is read a second time to compare"));
    second_read_combo->addItem(tr("Read twice when nothing vouches"));
    second_read_combo->addItem(tr("Never read twice"));
    second_read_combo->addItem(tr("Always read twice"));
    for (int row = 0; row < second_read_combo->count(); ++row) {
        if (kSecondReads[row] == verification_->second_read())
            second_read_combo->setCurrentIndex(row);
    }

    // Headings instead of group boxes and one row of buttons, so that the tab fits the
    // window's smallest size with every button whole; the lists scroll.
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add_button);
    buttons->addWidget(remove_button);
    buttons->addWidget(reload_button);
    buttons->addStretch(1);
    buttons->addWidget(new QLabel(tr("Second read:"), this));
    buttons->addWidget(second_read_combo);

    auto* layout = new QVBoxLayout;
    layout->addWidget(folder_label);
    layout->addWidget(new QLabel(tr("Loaded DATs:"), this));
    // The missing games beside the DATs, so that the tab still fits the smallest window.
    auto* missing = new QVBoxLayout;
    missing->addWidget(collection_label);
    missing->addWidget(missing_search);
    missing->addWidget(other_versions);
    missing->addWidget(one_per_title);
    missing->addWidget(missing_count);
    missing->addWidget(missing_list, 1);
    missing->addWidget(count_button);
    auto* dats = new QHBoxLayout;
    dats->addWidget(dat_list, 3);
    dats->addLayout(missing, 2);
    layout->addLayout(dats, 2);
    layout->addWidget(new QLabel(tr("Files that could not be read:"), this));
    layout->addWidget(error_list, 1);
    layout->addWidget(new QLabel(tr("Added DAT files:"), this));
    layout->addWidget(added_list, 1);
    layout->addWidget(waiting_label);
    layout->addWidget(note_label);
    layout->addLayout(buttons);
    // Scrolled in a window too small for it, rather than squeezed over itself: its wrapped
    // lines ask for more height the narrower the window.
    auto* content = new QWidget;
    content->setLayout(layout);
    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    connect(add_button, &QPushButton::clicked, this, &DatPanel::add_files);
    connect(remove_button, &QPushButton::clicked, this, &DatPanel::remove_selected);
    connect(reload_button, &QPushButton::clicked, verification_, &DumpVerification::reload);
    connect(count_button, &QPushButton::clicked, this, &DatPanel::count_games);
    connect(collection_job_, &QThread::finished, this, &DatPanel::count_ended);
    connect(dat_list, &QTreeWidget::currentItemChanged, this, &DatPanel::show_missing);
    connect(missing_search, &QLineEdit::textChanged, this, &DatPanel::show_missing);
    connect(other_versions, &QCheckBox::toggled, this, &DatPanel::show_missing);
    connect(one_per_title, &QCheckBox::toggled, this, &DatPanel::show_missing);
    connect(verification_, &DumpVerification::changed, this, &DatPanel::refresh);
    connect(second_read_combo, QOverload<int>::of(&QComboBox::activated), this,
            [this](int row) { verification_->set_second_read(kSecondReads[row]); });
    refresh();
}

void DatPanel::add_files() {
    const QStringList earlier = verification_->added_files();
    const QString start = earlier.isEmpty() ? QString() : QFileInfo(earlier.last()).absolutePath();
    const QStringList paths = QFileDialog::getOpenFileNames(
        this, tr("Add DAT files"), start, tr("DAT files (*.dat *.xml);;All files (*)"));
    if (paths.isEmpty())
        return;
    // Which of them the library holds already, by content, to say so rather than nothing.
    QList<QByteArray> loaded;
    for (const kestrel::DatFile& dat : verification_->library().dats())
        loaded << content_key(dat.path);
    QStringList already;
    for (const QString& path : paths) {
        if (loaded.contains(content_key(path.toStdString())))
            already << QFileInfo(path).fileName();
    }
    const QStringList not_copied = verification_->add_files(paths);
    QStringList lines;
    const int added = int(paths.size()) - int(already.size()) - int(not_copied.size());
    if (added > 0)
        lines << (added == 1 ? tr("Added 1 DAT file.") : tr("Added %1 DAT files.").arg(added));
    if (!already.isEmpty())
        lines << tr("Already loaded, not added again: ") + already.join(", ");
    if (!not_copied.isEmpty())
        lines << tr("Not copied into the DAT folder: ") + not_copied.join(", ");
    say(lines);
}

void DatPanel::remove_selected() {
    QStringList paths;
    for (const QListWidgetItem* item : added_list->selectedItems()) {
        paths << item->text();
    }
    // A loaded DAT's row names every file of that content.
    const std::vector<kestrel::DatFile>& dats = verification_->library().dats();
    for (const QTreeWidgetItem* item : dat_list->selectedItems()) {
        const int row = dat_list->indexOfTopLevelItem(const_cast<QTreeWidgetItem*>(item));
        if (row < 0 || row >= row_dats_.size())
            continue;
        const QByteArray content = content_key(dats[std::size_t(row_dats_[row])].path);
        for (const kestrel::DatFile& dat : dats) {
            const QString path = QString::fromStdString(dat.path);
            if (content_key(dat.path) == content && !paths.contains(path))
                paths << path;
        }
    }
    if (paths.isEmpty()) {
        say({tr("Select a loaded DAT or an added file to remove.")});
        return;
    }
    const QStringList not_removed = verification_->remove_files(paths);
    QStringList lines;
    const int removed = int(paths.size()) - int(not_removed.size());
    if (removed > 0)
        lines << (removed == 1 ? tr("Removed 1 DAT file")
                               : tr("Removed %1 DAT files").arg(removed)) +
                     tr("; a file of the DAT folder is moved into its \"removed\" folder.");
    if (!not_removed.isEmpty())
        lines << tr("Not removed: ") + not_removed.join(", ");
    say(lines);
}

void DatPanel::say(const QStringList& lines) {
    note_label->setText(lines.join(QLatin1Char('\n')));
    note_label->setVisible(!lines.isEmpty());
}

void DatPanel::refresh() {
    const QString folder = verification_->folder();
    folder_label->setText(folder.isEmpty()
                              ? tr("No DAT folder: the system names no data folder.")
                              : tr("DAT folder, whose *.dat and *.xml files always load (watched, "
                                   "Add copies into it): ") +
                                    folder);

    dat_list->clear();
    row_dats_.clear();
    // One row for each content: a DAT found in two places names both.
    QList<QByteArray> contents;
    const std::vector<kestrel::DatFile>& dats = verification_->library().dats();
    for (std::size_t index = 0; index < dats.size(); ++index) {
        const kestrel::DatFile& dat = dats[index];
        const QByteArray content = content_key(dat.path);
        const int row = contents.indexOf(content);
        if (row >= 0) {
            QTreeWidgetItem* item = dat_list->topLevelItem(row);
            const QString path = QString::fromStdString(dat.path);
            item->setText(0, item->text(0) + ", " + QFileInfo(path).fileName());
            item->setToolTip(0, item->toolTip(0) + '\n' + path);
            continue;
        }
        contents << content;
        row_dats_ << static_cast<int>(index);
        QTreeWidgetItem* item =
            file_row(dat_list, dat.path,
                     {QString(), kestrel::shown_text(dat.name), kestrel::shown_text(dat.version),
                      entries_text(dat), consoles_text(dat.consoles)});
        item->setToolTip(kEntriesColumn, unread_tooltip(dat));
    }
    dat_list->resizeColumnToContents(kFileColumn);
    file_column_width_ = dat_list->columnWidth(kFileColumn);
    fit_file_column();
    error_list->clear();
    for (const kestrel::DatError& error : verification_->library().errors()) {
        file_row(error_list, error.path,
                 {error.line == 0 ? QString() : QString::number(error.line),
                  kestrel::shown_text(error.what)});
    }
    added_list->clear();
    added_list->addItems(verification_->added_files());
    waiting_label->setVisible(verification_->reload_waiting());
    // The last count was of other DATs.
    counted_ = {};
    count_games();
}

void DatPanel::count_games() {
    if (collection_job_->isRunning()) {
        count_again_ = true;
        collection_job_->stop();
        return;
    }
    kestrel::CollectionPlaces places;
    counted_history_ = history_time();
    const std::filesystem::path history = kestrel::default_history_file();
    if (!history.empty())
        places.history = kestrel::read_dump_history(history).dumps;
    collection_job_->count(verification_->library().dats(), std::move(places));
    show_counts();
}

void DatPanel::count_ended() {
    if (count_again_) {
        count_again_ = false;
        count_games();
        return;
    }
    counted_ = collection_job_->result();
    show_counts();
}

void DatPanel::show_counts() {
    const bool counting = collection_job_->isRunning();
    QString counted = tr("Missing games (image files read: %1):")
                          .arg(counted_.files - counted_.unreadable - counted_.from_cache);
    if (counted_.from_cache > 0)
        counted = tr("Missing games (image files read: %1, known unchanged from the hash "
                     "cache: %2):")
                      .arg(counted_.files - counted_.unreadable - counted_.from_cache)
                      .arg(counted_.from_cache);
    if (!collection_job_->cache_note().isEmpty())
        counted = collection_job_->cache_note() + QLatin1Char(' ') + counted;
    collection_label->setText(counting ? tr("Counting the games you have...") : counted);
    for (int row = 0; row < dat_list->topLevelItemCount(); ++row) {
        QString text = counting ? tr("counting...") : QString();
        for (const kestrel::DatCollection& games : counted_.dats) {
            if (!counting && static_cast<int>(games.dat) == row_dats_.value(row))
                text = tr("have %1 of %2").arg(games.have).arg(games.games.size());
        }
        dat_list->topLevelItem(row)->setText(kHaveColumn, text);
    }
    show_missing();
}

void DatPanel::show_missing() {
    missing_list->clear();
    missing_count->clear();
    const int row = dat_list->indexOfTopLevelItem(dat_list->currentItem());
    if (row < 0 || collection_job_->isRunning())
        return;
    const QString search = missing_search->text().trimmed();
    for (const kestrel::DatCollection& games : counted_.dats) {
        if (static_cast<int>(games.dat) != row_dats_.value(row))
            continue;
        // The same choices as kestrel-cli collection --retail and --1g1r.
        kestrel::GameCollection dat;
        dat.dats = {games};
        kestrel::CollectionFilter filter;
        filter.retail = !other_versions->isChecked();
        const kestrel::DatCollection retail = kestrel::filter_collection(dat, filter)->dats[0];
        if (one_per_title->isChecked())
            filter.regions = kestrel::region_names({"USA", "EUR", "JPN"});
        const kestrel::DatCollection chosen = kestrel::filter_collection(dat, filter)->dats[0];
        for (const kestrel::CollectionGame& game : chosen.games) {
            const QString name = kestrel::shown_text(game.name);
            if (!game.have && name.contains(search, Qt::CaseInsensitive))
                missing_list->addItem(name);
        }
        QString text = tr("%1 of %2 games missing, %3 shown")
                           .arg(games.missing())
                           .arg(games.games.size())
                           .arg(missing_list->count());
        if (retail.missing() < games.missing())
            text += tr("; %1 betas, demos and re-releases left out")
                        .arg(games.missing() - retail.missing());
        if (chosen.missing() < retail.missing())
            text += tr("; %1 other versions of a title left out")
                        .arg(retail.missing() - chosen.missing());
        missing_count->setText(text);
    }
}

void DatPanel::fit_file_column() {
    dat_list->setColumnWidth(
        kFileColumn,
        std::min({file_column_width_, dat_list->viewport()->width() / kFileColumnShare,
                  dat_list->fontMetrics().averageCharWidth() * kFileColumnCharacters}));
}

bool DatPanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == dat_list->viewport() && event->type() == QEvent::Resize)
        fit_file_column();
    return QWidget::eventFilter(watched, event);
}

void DatPanel::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (history_time() != counted_history_)
        count_games();
}
