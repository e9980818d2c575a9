// The History tab on the offscreen platform: the dump history's records newest first, a
// damaged line counted, and a double-click asking for the image's folder.

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidget>
#include <fstream>

#include "operations/dump/dump_history.h"
#include "ui/history_panel.h"
#include "window_home.h"

// Each case writes records to the default history file, builds a real HistoryPanel afterwards, and
// checks the rows and the note it shows. QtTest runs init() and cleanup() around every case, so
// none sees the records of another. The panel has to be shown before the note is checked, because
// isVisible() is false for a child of a window that is not on screen.
class HistoryPanelTest : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void lists_the_dumps_newest_first();
    void double_click_asks_for_the_folder();
    void a_folder_that_is_gone_is_said_so();
    void an_empty_history_shows_no_rows();

  private:
    std::unique_ptr<kestrel::uitest::WindowHome> home_;
};

namespace {

// A saved dump with every hash filled in. Each hash has its own digit and length, so a column
// showing the wrong one cannot pass: the list is expected to show forty '2's, the SHA-1. The
// console is left at its default, which the list shows as MD.
kestrel::DumpRecord record(const std::string& time, const std::string& path) {
    kestrel::DumpRecord dump;
    dump.time = time;
    dump.path = path;
    dump.size = 524288;
    dump.hashes = kestrel::ImageHashes{0x12345678, std::string(32, '1'), std::string(40, '2'),
                                       std::string(64, '3')};
    dump.outcome = kestrel::RecordedOutcome::Saved;
    return dump;
}

// An empty `line` stands for a contact that belongs to no single named line; the list then shows
// the contact alone, without brackets.
kestrel::Suspect suspect(const std::string& line, const std::string& contact) {
    kestrel::Suspect named;
    named.line = line;
    named.contact = contact;
    return named;
}

}  // namespace

// The home is made first and the history path asked for afterwards; a case then starts with no
// history file at all.
void HistoryPanelTest::init() {
    home_ = std::make_unique<kestrel::uitest::WindowHome>();
    // On Windows the data folder is the user's own, shared by the test programs in turn.
    QFile::remove(QString::fromStdString(kestrel::default_history_file().u8string()));
}

void HistoryPanelTest::cleanup() {
    // Removed before the home is released, so the path is worked out under the same conditions as
    // during the case.
    QFile::remove(QString::fromStdString(kestrel::default_history_file().u8string()));
    home_.reset();
}

void HistoryPanelTest::lists_the_dumps_newest_first() {
    const std::filesystem::path file = kestrel::default_history_file();
    kestrel::DumpRecord first = record("2026-01-01T10:00:00Z", "/roms/Alpha (World).md");
    // The DAT's name is what the title column shows, here "Alpha".
    first.dat =
        kestrel::DatVerified{"Alpha", "Alpha (World).md", "Set", "7", kestrel::DatHash::Sha1};
    first.vouched_by = kestrel::DumpWitness::Dat;
    QVERIFY(kestrel::append_dump_record(file, first));
    // The bad line sits between good records, so the reader must go on past it. The temporary
    // stream is closed at the end of the statement, before the next record is appended.
    std::ofstream(file, std::ios::app) << "not a record\n";
    kestrel::DumpRecord second = record("2026-01-02T10:00:00Z", "/roms/beta.md");
    second.title = "BETA HEADER TITLE";
    second.vouched_by = kestrel::DumpWitness::InternalChecksum;
    QVERIFY(kestrel::append_dump_record(file, second));
    kestrel::DumpRecord third = record("2026-01-03T10:00:00Z", "/roms/gamma.md");
    third.outcome = kestrel::RecordedOutcome::Unstable;
    third.second_read = kestrel::RecordedSecondRead::Differing;
    // Two suspects give the plural "clean contacts" and the form "A29 (D3)", contact before line.
    // The fourth record has one suspect with no line and gives "clean contact B17+B1+A1".
    third.suspects = {suspect("D3", "A29"), suspect("A9", "B14")};
    QVERIFY(kestrel::append_dump_record(file, third));
    kestrel::DumpRecord fourth = record("2026-01-04T10:00:00Z", "/roms/delta.sms");
    fourth.console = kestrel::Console::SMS;
    fourth.outcome = kestrel::RecordedOutcome::Failed;
    fourth.failure = "read_failed";
    fourth.suspects = {suspect("", "B17+B1+A1")};
    QVERIFY(kestrel::append_dump_record(file, fourth));
    // Same path as the first record: the history keeps both as rows of their own. This one has no
    // DAT match and no header title, so its title stays empty although the earlier row says
    // "Alpha".
    kestrel::DumpRecord fifth = record("2026-01-05T10:00:00Z", "/roms/Alpha (World).md");
    fifth.already_there = true;
    fifth.vouched_by = kestrel::DumpWitness::InternalChecksum;
    QVERIFY(kestrel::append_dump_record(file, fifth));
    kestrel::DumpRecord sixth = record("2026-01-06T10:00:00Z", "/roms/ssf.md");
    sixth.incomplete = true;
    sixth.vouched_by = kestrel::DumpWitness::SecondRead;
    QVERIFY(kestrel::append_dump_record(file, sixth));

    HistoryPanel panel;
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // Six rows from seven lines in the file: the damaged one gets no row. The check also keeps
    // topLevelItem() below from returning null.
    QCOMPARE(panel.dump_list->topLevelItemCount(), 6);
    // Newest first, the reverse of the order in which the records were appended. The two dumps
    // that were not saved show no SHA-1, though record() gave them hashes.
    const QStringList expected[] = {
        {"2026-01-06T10:00:00Z", "MD", "", "ssf.md",
         "saved, incomplete: the dumper reaches only the first 4 MiB", "second read",
         QString(40, '2')},
        {"2026-01-05T10:00:00Z", "MD", "", "Alpha (World).md", "already there, nothing stored",
         "header checksum", QString(40, '2')},
        {"2026-01-04T10:00:00Z", "SMS", "", "delta.sms",
         "not saved: the cartridge could not be read; clean contact B17+B1+A1", "", ""},
        {"2026-01-03T10:00:00Z", "MD", "", "gamma.md",
         "not saved: the second read differed; clean contacts A29 (D3), B14 (A9)", "", ""},
        {"2026-01-02T10:00:00Z", "MD", "BETA HEADER TITLE", "beta.md", "saved", "header checksum",
         QString(40, '2')},
        {"2026-01-01T10:00:00Z", "MD", "Alpha", "Alpha (World).md", "saved", "DAT (SHA-1)",
         QString(40, '2')},
    };
    for (int row = 0; row < 6; ++row) {
        const QTreeWidgetItem* item = panel.dump_list->topLevelItem(row);
        for (int column = 0; column < 7; ++column)
            QCOMPARE(item->text(column), expected[row][column]);
    }
    QVERIFY(panel.note_label->isVisible());
    QVERIFY(panel.note_label->text().contains(QStringLiteral("1 damaged line")));
}

void HistoryPanelTest::double_click_asks_for_the_folder() {
    const QString folder = home_->path() + QStringLiteral("/roms");
    // The folder must exist, since the panel asks only for a folder it can find; the image itself
    // is never created.
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(kestrel::append_dump_record(
        kestrel::default_history_file(),
        record("2026-01-01T10:00:00Z", (folder + QStringLiteral("/game.md")).toStdString())));
    HistoryPanel panel;
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QSignalSpy opened(&panel, &HistoryPanel::open_folder);
    QTreeWidgetItem* item = panel.dump_list->topLevelItem(0);
    QVERIFY(item != nullptr);
    // visualItemRect() answers in viewport coordinates, so the clicks go to the viewport and not
    // to the list widget.
    const QRect cell = panel.dump_list->visualItemRect(item);
    // The row is wider than the small window: a point at its start.
    const QPoint point(cell.left() + 10, cell.center().y());
    // A view takes a double-click as the second press of two, as a person's hand makes it.
    QTest::mouseClick(panel.dump_list->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    QTest::mouseDClick(panel.dump_list->viewport(), Qt::LeftButton, Qt::NoModifier, point);
    QCOMPARE(opened.count(), 1);
    // The signal carries the folder alone, without "game.md".
    QCOMPARE(opened.at(0).at(0).toString(), folder);
}

// The image's folder is gone: the tab says so instead of asking for it.
void HistoryPanelTest::a_folder_that_is_gone_is_said_so() {
    // Never created, which is the one difference from the case above.
    const QString folder = home_->path() + QStringLiteral("/gone");
    QVERIFY(kestrel::append_dump_record(
        kestrel::default_history_file(),
        record("2026-01-01T10:00:00Z", (folder + QStringLiteral("/game.md")).toStdString())));
    HistoryPanel panel;
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QSignalSpy opened(&panel, &HistoryPanel::open_folder);
    QTreeWidgetItem* item = panel.dump_list->topLevelItem(0);
    QVERIFY(item != nullptr);
    // The view's own signal is sent directly, so this case does not depend on where the row is
    // drawn.
    emit panel.dump_list->itemDoubleClicked(item, 0);
    QCOMPARE(opened.count(), 0);
    QVERIFY(panel.note_label->isVisible());
    // The whole text is compared: the note names the folder, not the image's path.
    QCOMPARE(panel.note_label->text(), "The folder cannot be opened: " + folder);
}

void HistoryPanelTest::an_empty_history_shows_no_rows() {
    HistoryPanel panel;
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    // init() removed the file, so a missing history has to read as an empty one, with no note
    // about damage.
    QCOMPARE(panel.dump_list->topLevelItemCount(), 0);
    QVERIFY(!panel.note_label->isVisible());
}

// QTEST_MAIN supplies main() with the application object; the .moc below is included because the
// Q_OBJECT class is declared in this .cpp.
QTEST_MAIN(HistoryPanelTest)
#include "history_panel_test.moc"
