#include "ui/history_panel.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "jobs/cartridge_lines.h"
#include "jobs/job_texts.h"
#include "operations/dump/dump_history.h"

namespace {

enum Column { kTime, kConsole, kGame, kFile, kOutcome, kVerifiedBy, kSha1, kColumnCount };

// The column's role that holds the image's full path.
constexpr int kPathRole = Qt::UserRole;

// The history is a file anyone may have edited: its texts are shown escaped.
QString game_text(const kestrel::DumpRecord& record) {
    if (record.dat)
        return kestrel::shown_text(record.dat->game);
    return kestrel::shown_text(record.title);
}

// Why a dump ended without an image, in words; a reason this version does not know as
// the history wrote it.
QString failure_text(const std::string& failure) {
    if (failure == "read_failed")
        return HistoryPanel::tr("the cartridge could not be read");
    if (failure == "canceled")
        return HistoryPanel::tr("the dump was cancelled");
    if (failure == "out_of_memory")
        return HistoryPanel::tr("there was not enough memory");
    if (failure == "save_failed")
        return HistoryPanel::tr("the file could not be written");
    if (failure == "not_named")
        return HistoryPanel::tr("the image could not be given its name");
    if (failure.empty())
        return HistoryPanel::tr("no reason recorded");
    return kestrel::shown_text(failure);
}

// The contacts a diagnosis of the dump's reads named: "; clean contact A29 (D3)".
QString contacts_text(const kestrel::DumpRecord& record) {
    QStringList contacts;
    for (const kestrel::Suspect& suspect : record.suspects) {
        const QString contact = kestrel::shown_text(suspect.contact);
        contacts << (suspect.line.empty()
                         ? contact
                         : contact + " (" + kestrel::shown_text(suspect.line) + ")");
    }
    if (contacts.isEmpty())
        return {};
    return (contacts.size() == 1 ? HistoryPanel::tr("; clean contact ")
                                 : HistoryPanel::tr("; clean contacts ")) +
           contacts.join(", ");
}

QString outcome_text(const kestrel::DumpRecord& record) {
    switch (record.outcome) {
        case kestrel::RecordedOutcome::Saved:
            if (record.already_there)
                return HistoryPanel::tr("already there, nothing stored");
            return record.incomplete ? HistoryPanel::tr(
                                           "saved, incomplete: the dumper reaches "
                                           "only the first 4 MiB")
                                     : HistoryPanel::tr("saved");
        case kestrel::RecordedOutcome::Unstable:
            return HistoryPanel::tr("not saved: the second read differed") + contacts_text(record);
        case kestrel::RecordedOutcome::Failed:
            break;
    }
    return HistoryPanel::tr("not saved: ") + failure_text(record.failure) + contacts_text(record);
}

// What vouched for a saved image; nothing for one that was not saved.
QString verified_by_text(const kestrel::DumpRecord& record) {
    using kestrel::DumpWitness;
    if (record.outcome != kestrel::RecordedOutcome::Saved)
        return QString();
    if (!record.conflicts.empty() && record.vouched_by != DumpWitness::Dat)
        return HistoryPanel::tr("DAT conflict, ") + (record.vouched_by == DumpWitness::SecondRead
                                                         ? HistoryPanel::tr("second read")
                                                         : HistoryPanel::tr("nothing"));
    switch (record.vouched_by.value_or(DumpWitness::Nothing)) {
        case DumpWitness::Dat:
            return HistoryPanel::tr("DAT (") +
                   kestrel::hash_text(record.dat ? record.dat->hash : kestrel::DatHash::Crc32) +
                   ")";
        case DumpWitness::CatalogImageCrc:
            return HistoryPanel::tr("catalogue CRC-32");
        case DumpWitness::InternalChecksum:
            return HistoryPanel::tr("header checksum");
        case DumpWitness::SecondRead:
            return HistoryPanel::tr("second read");
        case DumpWitness::Nothing:
            break;
    }
    return HistoryPanel::tr("nothing");
}

}  // namespace

HistoryPanel::HistoryPanel(QWidget* parent) : QWidget(parent) {
    dump_list = new QTreeWidget;
    dump_list->setColumnCount(kColumnCount);
    dump_list->setHeaderLabels({tr("Time (UTC)"), tr("Console"), tr("Game or title"), tr("File"),
                                tr("Outcome"), tr("Verified by"), tr("SHA-1")});
    dump_list->setRootIsDecorated(false);
    dump_list->setSelectionMode(QAbstractItemView::SingleSelection);
    dump_list->header()->setStretchLastSection(false);
    note_label = new QLabel;
    note_label->setWordWrap(true);
    note_label->setTextFormat(Qt::PlainText);
    note_label->hide();

    auto* layout = new QVBoxLayout;
    layout->addWidget(dump_list);
    layout->addWidget(note_label);
    setLayout(layout);
    connect(dump_list, &QTreeWidget::itemDoubleClicked, this, &HistoryPanel::open_item);
}

void HistoryPanel::refresh() {
    const std::filesystem::path file = kestrel::default_history_file();
    const kestrel::DumpHistory history = kestrel::read_dump_history(file);
    dump_list->clear();
    for (const kestrel::DumpRecord& record : history.dumps) {
        // The path as it is opens the file; shown, it is escaped.
        const QString path = kestrel::utf8_text(record.path);
        const QString shown_path = kestrel::shown_text(record.path);
        auto* item = new QTreeWidgetItem(dump_list);
        item->setText(kTime, kestrel::shown_text(record.time));
        item->setText(kConsole, record.console == kestrel::Console::MD ? tr("MD") : tr("SMS"));
        item->setText(kGame, game_text(record));
        item->setText(kFile, QFileInfo(shown_path).fileName());
        item->setToolTip(kFile, shown_path);
        item->setData(kFile, kPathRole, path);
        item->setText(kOutcome, outcome_text(record));
        item->setText(kVerifiedBy, verified_by_text(record));
        // An image that was not saved has no file to compare a SHA-1 with.
        const bool saved = record.outcome == kestrel::RecordedOutcome::Saved;
        item->setText(
            kSha1, saved && record.hashes ? kestrel::shown_text(record.hashes->sha1) : QString());
    }
    for (int column = 0; column < kColumnCount; ++column)
        dump_list->resizeColumnToContents(column);

    QString note;
    if (!history.readable)
        note = tr("The history cannot be read: ") + kestrel::utf8_text(file.u8string());
    else if (history.damaged_lines != 0)
        note = tr("%n damaged line(s) of the history skipped.", nullptr,
                  static_cast<int>(history.damaged_lines));
    note_label->setText(note);
    note_label->setVisible(!note.isEmpty());
}

void HistoryPanel::showEvent(QShowEvent* event) {
    refresh();
    QWidget::showEvent(event);
}

void HistoryPanel::open_item(QTreeWidgetItem* item) {
    const QString path = item->data(kFile, kPathRole).toString();
    if (path.isEmpty())
        return;
    const QString folder = QFileInfo(path).absolutePath();
    if (!QFileInfo(folder).isDir()) {
        folder_not_opened(folder);
        return;
    }
    emit open_folder(folder);
}

void HistoryPanel::folder_not_opened(const QString& folder) {
    note_label->setText(tr("The folder cannot be opened: ") + folder);
    note_label->show();
}
