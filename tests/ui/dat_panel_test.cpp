// The DATs tab on real files: the folder's DATs and the files that could not be read,
// adding and removing files through the real file dialog, the second-read choice, and both
// remembered by a window built afterwards.

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include "app/tab_dialog.h"
#include "device/image_hashes.h"
#include "operations/dump/dump_history.h"
#include "tests/ui/save_dialog.h"
#include "tests/ui/window_home.h"
#include "ui/dat_panel.h"
#include "ui/dump_verification.h"
#include "ui/tab_gui.h"

using kestrel::uitest::one_game_dat;
using kestrel::uitest::WindowHome;

Q_DECLARE_METATYPE(kestrel::SecondRead)

namespace {

QStringList row(const QTreeWidget* table, int index) {
    QStringList cells;
    const QTreeWidgetItem* item = table->topLevelItem(index);
    for (int column = 0; item != nullptr && column < table->columnCount(); ++column) {
        cells << item->text(column);
    }
    return cells;
}

QStringList items(const QListWidget* list) {
    QStringList texts;
    for (int i = 0; i < list->count(); ++i) {
        texts << list->item(i)->text();
    }
    return texts;
}

DumpVerification& verification_of(TabDialog& window) {
    return *qobject_cast<TabGui*>(window.tabs->widget(0))->verification;
}

// Shows the window on its DATs tab, every button whole so that clicks reach it.
void show_dats(TabDialog& window) {
    window.tabs->setCurrentWidget(window.dat_panel);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    for (const QWidget* button : std::initializer_list<QWidget*>{
             window.dat_panel->add_button, window.dat_panel->remove_button,
             window.dat_panel->reload_button, window.dat_panel->second_read_combo}) {
        QVERIFY2(button->height() >= button->minimumSizeHint().height(),
                 qPrintable(QStringLiteral("squeezed in a window of %1 x %2")
                                .arg(window.width())
                                .arg(window.height())));
    }
}

const QByteArray kMdDat =
    one_game_dat("Sega - Mega Drive - Genesis", "20240101", "Game A", "a.md", 131072, 0x1234abcd);

// An image's hashes where only the CRC-32 counts: the DATs here hold no other hash.
kestrel::ImageHashes crc_only(std::uint32_t crc) {
    return {crc, std::string(32, '0'), std::string(40, '0'), std::string(64, '0')};
}

}  // namespace

class DatPanelTest : public QObject {
    Q_OBJECT

  private slots:
    void lists_the_folders_dats_and_the_unreadable_files();
    void add_copies_the_dat_into_the_folder();
    void remembered_added_files_until_removed();
    void the_folder_is_made_and_watched();
    void a_dat_present_twice_is_listed_once();
    void second_read_choice_is_remembered_data();
    void second_read_choice_is_remembered();
    void reload_waits_while_a_dump_holds_the_dats();
    void counts_the_games_had_and_lists_the_missing();
    void a_second_count_answers_from_the_hash_cache();
    void the_missing_games_are_counted_searched_and_left_out_when_betas();
};

void DatPanelTest::lists_the_folders_dats_and_the_unreadable_files() {
    WindowHome home;
    home.write_dat("a-md.xml", kMdDat);
    home.write_dat("b-sms.dat",
                   "clrmamepro ( name \"Sega - Master System - Mark III\" version 7 )\n"
                   "game ( name \"One\" rom ( name one.sms size 8192 crc 00000001 ) )\n"
                   "game ( name \"Two\" rom ( name two.sms size 8192 crc 00000002 ) )\n"
                   "game ( name \"Three\" rom ( name three.sms size 8k crc 00000003 ) )\n");
    home.write_dat("c-broken.dat", "clrmamepro ( name \"x\"\n\ngame ( rom ( size 1 crc 1 )\n");
    home.write_dat("d-empty.xml", "");
    home.write_dat("notes.txt", kMdDat);

    DumpVerification verification;
    DatPanel panel(&verification);
    QVERIFY(panel.folder_label->text().contains(home.dat_folder()));
    QCOMPARE(panel.dat_list->topLevelItemCount(), 2);
    // No dump made yet: no game is had.
    QTRY_COMPARE(panel.dat_list->topLevelItem(1)->text(1), QStringLiteral("have 0 of 2"));
    QCOMPARE(row(panel.dat_list, 0),
             (QStringList{"a-md.xml", "have 0 of 1", "Sega - Mega Drive - Genesis", "20240101", "1",
                          "Mega Drive"}));
    QCOMPARE(row(panel.dat_list, 1),
             (QStringList{"b-sms.dat", "have 0 of 2", "Sega - Master System - Mark III", "7",
                          "2, 1 not read", "Master System"}));
    QCOMPARE(panel.dat_list->topLevelItem(1)->toolTip(4),
             QStringLiteral("line 4: size \"8k\" is not a number"));
    QCOMPARE(panel.dat_list->topLevelItem(0)->toolTip(0),
             QDir::toNativeSeparators(QDir(home.dat_folder()).filePath("a-md.xml")));

    QCOMPARE(panel.error_list->topLevelItemCount(), 2);
    const QStringList broken = row(panel.error_list, 0);
    QCOMPARE(broken.value(0), QStringLiteral("c-broken.dat"));
    QVERIFY2(broken.value(1).toInt() > 0, qPrintable(broken.join(" | ")));
    QVERIFY(!broken.value(2).isEmpty());
    QCOMPARE(row(panel.error_list, 1), (QStringList{"d-empty.xml", "1", "the file is empty"}));
    QCOMPARE(panel.added_list->count(), 0);
}

// Added through the dialog: copied into the DAT folder, so the next window (and
// kestrel-cli, which reads that folder) has it; the same content added again is not copied
// twice, and another file of a taken name gets a number.
void DatPanelTest::add_copies_the_dat_into_the_folder() {
    WindowHome home;
    home.write_dat("folder.xml", kMdDat);
    const QString extra = home.write_other_file(
        "extra.xml", one_game_dat("My own", "1", "Mine", "mine.sms", 8192, 0x42));
    const QString copy = QDir(home.dat_folder()).filePath(QStringLiteral("extra.xml"));
    {
        TabDialog window;
        show_dats(window);
        kestrel::uitest::SaveDialogSeen seen;
        kestrel::uitest::answer_next_save_dialog(&seen, extra);
        QTest::mouseClick(window.dat_panel->add_button, Qt::LeftButton);
        QVERIFY(seen.seen);
        QCOMPARE(seen.title, QStringLiteral("Add DAT files"));
        QVERIFY(QFileInfo::exists(copy));
        QCOMPARE(window.dat_panel->note_label->text(), QStringLiteral("Added 1 DAT file."));
        QCOMPARE(window.dat_panel->added_list->count(), 0);
        QCOMPARE(window.dat_panel->dat_list->topLevelItemCount(), 2);
        // The same DAT again: said so, and not copied twice.
        kestrel::uitest::answer_next_save_dialog(&seen, extra);
        QTest::mouseClick(window.dat_panel->add_button, Qt::LeftButton);
        QCOMPARE(window.dat_panel->note_label->text(),
                 QStringLiteral("Already loaded, not added again: extra.xml"));
        QCOMPARE(QDir(home.dat_folder()).entryList(QDir::Files).size(), 2);
        QVERIFY(verification_of(window)
                    .library()
                    .lookup(kestrel::Console::SMS, 8192, crc_only(0x42))
                    .match);
        QVERIFY(verification_of(window).add_files({extra}).isEmpty());
        QCOMPARE(QDir(home.dat_folder()).entryList(QDir::Files).size(), 2);
        QTemporaryDir sub;
        const QString other = sub.filePath(QStringLiteral("extra.xml"));
        QFile file(other);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(one_game_dat("Other", "2", "Other", "o.sms", 8192, 0x43));
        file.close();
        QVERIFY(verification_of(window).add_files({other}).isEmpty());
        QVERIFY(QFileInfo::exists(QDir(home.dat_folder()).filePath("extra (2).xml")));
    }
    TabDialog window;
    QCOMPARE(window.dat_panel->dat_list->topLevelItemCount(), 3);
    QVERIFY(verification_of(window)
                .library()
                .lookup(kestrel::Console::SMS, 8192, crc_only(0x42))
                .match);
    // Removed again: the copy is moved aside, not deleted, and no longer loads.
    show_dats(window);
    QTreeWidgetItem* added_row = nullptr;
    for (int row = 0; row < window.dat_panel->dat_list->topLevelItemCount(); ++row) {
        if (window.dat_panel->dat_list->topLevelItem(row)->text(0) == QStringLiteral("extra.xml"))
            added_row = window.dat_panel->dat_list->topLevelItem(row);
    }
    QVERIFY(added_row != nullptr);
    added_row->setSelected(true);
    QTest::mouseClick(window.dat_panel->remove_button, Qt::LeftButton);
    QCOMPARE(window.dat_panel->dat_list->topLevelItemCount(), 2);
    QVERIFY(!QFileInfo::exists(copy));
    QVERIFY(
        QFileInfo::exists(QDir(home.dat_folder()).filePath(QStringLiteral("removed/extra.xml"))));
    QVERIFY(window.dat_panel->note_label->text().startsWith(QStringLiteral("Removed 1 DAT file")));
    QVERIFY(!verification_of(window)
                 .library()
                 .lookup(kestrel::Console::SMS, 8192, crc_only(0x42))
                 .match);
}

// Files added by earlier versions stay listed until removed.
void DatPanelTest::remembered_added_files_until_removed() {
    WindowHome home;
    home.write_dat("folder.xml", kMdDat);
    const QString extra = home.write_other_file(
        "extra.xml", one_game_dat("My own", "1", "Mine", "mine.sms", 8192, 0x42));
    QSettings().setValue(QStringLiteral("dats/added_files"), QStringList{extra});
    {
        TabDialog window;
        show_dats(window);
        QCOMPARE(items(window.dat_panel->added_list), QStringList{extra});
        QCOMPARE(window.dat_panel->dat_list->topLevelItemCount(), 2);
        window.dat_panel->added_list->setCurrentRow(0);
        QTest::mouseClick(window.dat_panel->remove_button, Qt::LeftButton);
        QCOMPARE(window.dat_panel->added_list->count(), 0);
        QCOMPARE(window.dat_panel->dat_list->topLevelItemCount(), 1);
    }
    TabDialog window;
    QCOMPARE(window.dat_panel->added_list->count(), 0);
    // The folder's own DAT cannot be removed: it is no added file.
    QCOMPARE(row(window.dat_panel->dat_list, 0).value(0), QStringLiteral("folder.xml"));
    window.dat_panel->remove_button->click();
    QCOMPARE(window.dat_panel->dat_list->topLevelItemCount(), 1);
}

// A missing folder is made; a DAT copied into it by hand loads without Reload.
void DatPanelTest::the_folder_is_made_and_watched() {
    WindowHome home;
    QVERIFY(!QFileInfo::exists(home.dat_folder()));
    DumpVerification verification;
    DatPanel panel(&verification);
    QVERIFY(QFileInfo(home.dat_folder()).isDir());
    QCOMPARE(panel.dat_list->topLevelItemCount(), 0);
    home.write_dat("copied.xml", kMdDat);
    QTRY_COMPARE(panel.dat_list->topLevelItemCount(), 1);
    QCOMPARE(row(panel.dat_list, 0).value(2), QStringLiteral("Sega - Mega Drive - Genesis"));
}

// The same DAT in the folder and added from elsewhere: one row naming both places.
void DatPanelTest::a_dat_present_twice_is_listed_once() {
    WindowHome home;
    const QString in_folder = home.write_dat("a.xml", kMdDat);
    const QString elsewhere = home.write_other_file("b.xml", kMdDat);
    QSettings().setValue(QStringLiteral("dats/added_files"), QStringList{elsewhere});
    DumpVerification verification;
    DatPanel panel(&verification);
    QCOMPARE(panel.dat_list->topLevelItemCount(), 1);
    QCOMPARE(row(panel.dat_list, 0).value(0), QStringLiteral("a.xml, b.xml"));
    const QString places = panel.dat_list->topLevelItem(0)->toolTip(0);
    QVERIFY(places.contains(QDir::toNativeSeparators(in_folder)) || places.contains(in_folder));
    QVERIFY(places.contains(QDir::toNativeSeparators(elsewhere)) || places.contains(elsewhere));
}

void DatPanelTest::second_read_choice_is_remembered_data() {
    QTest::addColumn<int>("presses");  // Down keys on the choice, from the first row
    QTest::addColumn<QString>("text");
    QTest::addColumn<kestrel::SecondRead>("choice");

    QTest::newRow("never") << 1 << "Never read twice" << kestrel::SecondRead::Never;
    QTest::newRow("always") << 2 << "Always read twice" << kestrel::SecondRead::Always;
    QTest::newRow("there and back")
        << 0 << "Read twice when nothing vouches" << kestrel::SecondRead::WhenUnverified;
}

void DatPanelTest::second_read_choice_is_remembered() {
    QFETCH(int, presses);
    QFETCH(QString, text);
    QFETCH(kestrel::SecondRead, choice);

    WindowHome home;
    {
        TabDialog window;
        show_dats(window);
        QComboBox* combo = window.dat_panel->second_read_combo;
        QCOMPARE(combo->currentText(), QStringLiteral("Read twice when nothing vouches"));
        combo->setFocus();
        // Away and back first, so that every row stores its choice.
        QTest::keyClick(combo, Qt::Key_Down);
        QTest::keyClick(combo, Qt::Key_Up);
        for (int i = 0; i < presses; ++i) {
            QTest::keyClick(combo, Qt::Key_Down);
        }
        QCOMPARE(combo->currentText(), text);
        QCOMPARE(verification_of(window).second_read(), choice);
    }
    TabDialog window;
    QCOMPARE(window.dat_panel->second_read_combo->currentText(), text);
    QCOMPARE(verification_of(window).second_read(), choice);
}

// While held, a change to the list waits: the library stays as the dump saw it.
void DatPanelTest::reload_waits_while_a_dump_holds_the_dats() {
    WindowHome home;
    const QString extra = home.write_other_file("extra.xml", kMdDat);
    DumpVerification verification;
    DatPanel panel(&verification);
    QVERIFY(panel.waiting_label->isHidden());

    verification.hold();
    verification.add_files({extra});
    QVERIFY(QFileInfo::exists(QDir(home.dat_folder()).filePath(QStringLiteral("extra.xml"))));
    QVERIFY(verification.library().dats().empty());
    QCOMPARE(panel.dat_list->topLevelItemCount(), 0);
    QVERIFY(!panel.waiting_label->isHidden());

    verification.release();
    QCOMPARE(verification.library().dats().size(), std::size_t{1});
    QCOMPARE(panel.dat_list->topLevelItemCount(), 1);
    QVERIFY(panel.waiting_label->isHidden());
}

// A dump of the history whose image the DAT lists is had; one whose file was deleted, and
// a file beside it of a listed ROM's name but other bytes, are not. The tab shows the count
// and, for the DAT selected, the missing games.
void DatPanelTest::counts_the_games_had_and_lists_the_missing() {
    WindowHome home;
    const QByteArray had(65536, 'a'), deleted(65536, 'b'), other(65536, 'c');
    const auto rom = [](const char* name, const QByteArray& image) {
        const kestrel::ImageHashes hashes = kestrel::hash_image(image.data(), image.size());
        return QStringLiteral("<rom name=\"%1\" size=\"%2\" crc=\"%3\" sha1=\"%4\"/>")
            .arg(QLatin1String(name))
            .arg(image.size())
            .arg(hashes.crc32, 8, 16, QLatin1Char('0'))
            .arg(QString::fromStdString(hashes.sha1));
    };
    home.write_dat("md.xml", ("<datafile><header><name>Sega - Mega Drive - Genesis</name></header>"
                              "<game name=\"Had (USA)\">" +
                              rom("had.md", had) + "</game><game name=\"Deleted (USA)\">" +
                              rom("deleted.md", deleted) + "</game><game name=\"Other (USA)\">" +
                              rom("other.md", other) + "</game></datafile>")
                                 .toUtf8());
    bool recorded = true;
    const auto dump = [&](const QString& name, const QByteArray& image) {
        const QString path = home.write_other_file(name, image);
        kestrel::DumpRecord record;
        record.time = kestrel::utc_time_now();
        record.path = path.toStdString();
        record.size = static_cast<std::uint32_t>(image.size());
        record.hashes = kestrel::hash_image(image.data(), image.size());
        record.outcome = kestrel::RecordedOutcome::Saved;
        recorded = recorded && kestrel::append_dump_record(kestrel::default_history_file(), record);
        return path;
    };
    dump("had.md", had);
    QVERIFY(QFile::remove(dump("deleted.md", deleted)));
    home.write_other_file("other.md", had + "!");
    QVERIFY(recorded);

    DumpVerification verification;
    DatPanel panel(&verification);
    QCOMPARE(panel.dat_list->topLevelItemCount(), 1);
    QTRY_COMPARE(panel.dat_list->topLevelItem(0)->text(1), QStringLiteral("have 1 of 3"));
    QVERIFY(panel.collection_label->text().contains("image files read: 2"));
    panel.dat_list->setCurrentItem(panel.dat_list->topLevelItem(0));
    QCOMPARE(items(panel.missing_list), (QStringList{"Deleted (USA)", "Other (USA)"}));

    // Copied beside the dumps by hand: counted again on request.
    home.write_other_file("copy of other.md", other);
    QTest::mouseClick(panel.count_button, Qt::LeftButton);
    QCOMPARE(panel.dat_list->topLevelItem(0)->text(1), QStringLiteral("counting..."));
    QTRY_COMPARE(panel.dat_list->topLevelItem(0)->text(1), QStringLiteral("have 2 of 3"));
    QCOMPARE(items(panel.missing_list), QStringList{"Deleted (USA)"});
}

// The tab counts through the hash cache: a second count reads no file unchanged since the
// first, and its line says so.
void DatPanelTest::a_second_count_answers_from_the_hash_cache() {
    WindowHome home;
    const QByteArray image(65536, 'h');
    const kestrel::ImageHashes hashes = kestrel::hash_image(image.data(), image.size());
    home.write_dat("md.xml",
                   QStringLiteral("<datafile><header><name>Sega - Mega Drive - Genesis</name>"
                                  "</header><game name=\"Had (USA)\"><rom name=\"had.md\" "
                                  "size=\"65536\" crc=\"%1\" sha1=\"%2\"/></game></datafile>")
                       .arg(hashes.crc32, 8, 16, QLatin1Char('0'))
                       .arg(QString::fromStdString(hashes.sha1))
                       .toUtf8());
    const QString path = home.write_other_file("had.md", image);
    kestrel::DumpRecord record;
    record.time = kestrel::utc_time_now();
    record.path = path.toStdString();
    record.size = static_cast<std::uint32_t>(image.size());
    record.hashes = hashes;
    record.outcome = kestrel::RecordedOutcome::Saved;
    QVERIFY(kestrel::append_dump_record(kestrel::default_history_file(), record));
    // Written an hour ago: a file written within the clock's step is never kept.
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite));
    QVERIFY(file.setFileTime(QDateTime::currentDateTime().addSecs(-3600),
                             QFileDevice::FileModificationTime));
    file.close();

    DumpVerification verification;
    DatPanel panel(&verification);
    QTRY_COMPARE(panel.dat_list->topLevelItem(0)->text(1), QStringLiteral("have 1 of 1"));
    QCOMPARE(panel.collection_label->text(),
             QStringLiteral("Missing games (image files read: 1):"));
    QTest::mouseClick(panel.count_button, Qt::LeftButton);
    QTRY_COMPARE(panel.collection_label->text(),
                 QStringLiteral("Missing games (image files read: 0, known unchanged from the "
                                "hash cache: 1):"));
    QCOMPARE(panel.dat_list->topLevelItem(0)->text(1), QStringLiteral("have 1 of 1"));
}

// Names as No-Intro's Mega Drive DAT writes them; none had. In a narrow tab the games had
// stay in view beside a long file name.
void DatPanelTest::the_missing_games_are_counted_searched_and_left_out_when_betas() {
    WindowHome home;
    QByteArray games;
    for (const char* name :
         {"Alpha (USA)", "Beta Quest (USA)", "Alpha (USA) (Beta)", "Gamma (Japan) (Proto)",
          "Delta (World) (Sega Channel)", "Alpha (Japan)"}) {
        games += QByteArray("<game name=\"") + name + "\"><rom name=\"x.md\" size=\"4\" crc=\"" +
                 QByteArray::number(qHash(QByteArray(name)), 16).rightJustified(8, '0') +
                 "\"/></game>";
    }
    home.write_dat("Sega - Mega Drive - Genesis (20240101-000000) (Parent-Clone).xml",
                   "<datafile><header><name>Sega - Mega Drive - Genesis</name></header>" + games +
                       "</datafile>");
    DumpVerification verification;
    DatPanel panel(&verification);
    panel.resize(640, 480);
    panel.show();
    QVERIFY(QTest::qWaitForWindowExposed(&panel));
    QTRY_COMPARE(panel.dat_list->topLevelItem(0)->text(1), QStringLiteral("have 0 of 6"));
    const QHeaderView* header = panel.dat_list->header();
    QVERIFY(header->sectionViewportPosition(1) + header->sectionSize(1) <=
            panel.dat_list->viewport()->width());

    panel.dat_list->setCurrentItem(panel.dat_list->topLevelItem(0));
    QCOMPARE(items(panel.missing_list),
             (QStringList{"Alpha (USA)", "Beta Quest (USA)", "Alpha (Japan)"}));
    QCOMPARE(panel.missing_count->text(),
             QStringLiteral("6 of 6 games missing, 3 shown; 3 betas, demos and re-releases "
                            "left out"));
    panel.one_per_title->setChecked(true);
    QCOMPARE(items(panel.missing_list), (QStringList{"Alpha (USA)", "Beta Quest (USA)"}));
    QCOMPARE(panel.missing_count->text(),
             QStringLiteral("6 of 6 games missing, 2 shown; 3 betas, demos and re-releases "
                            "left out; 1 other versions of a title left out"));
    panel.one_per_title->setChecked(false);
    panel.missing_search->setText(QStringLiteral("alpha"));
    QCOMPARE(items(panel.missing_list), (QStringList{"Alpha (USA)", "Alpha (Japan)"}));
    panel.other_versions->setChecked(true);
    QCOMPARE(items(panel.missing_list),
             (QStringList{"Alpha (USA)", "Alpha (USA) (Beta)", "Alpha (Japan)"}));
    QCOMPARE(panel.missing_count->text(), QStringLiteral("6 of 6 games missing, 3 shown"));
}

QTEST_MAIN(DatPanelTest)
#include "dat_panel_test.moc"
