// The dump tab: start-up state, the message log, results of a dump, and Info and Dump
// driving the real jobs against the simulated dumper.

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <array>
#include <atomic>
#include <chrono>
#include <thread>

#include "catalog/md_catalog.h"
#include "jobs/md_thread_dump.h"
#include "jobs/md_thread_info.h"
#include "jobs/sms_thread_dump.h"
#include "jobs/sms_thread_info.h"
#include "operations/library/image_archive.h"
#include "operations/torrentzip/torrentzip_check.h"
#include "tests/cartridge/header_fixtures.h"
#include "tests/support/key_window.h"
#include "tests/ui/dirty_d3_reads.h"
#include "tests/ui/log_view.h"
#include "tests/ui/save_dialog.h"
#include "tests/ui/sim_device.h"
#include "tests/ui/tab_clicks.h"
#include "tests/ui/window_home.h"
#include "ui/console.h"
#include "ui/console_type.h"
#include "ui/dumper_presence.h"
#include "ui/settings.h"
#include "ui/tab_gui.h"

using kestrel::uitest::log_lines;
using kestrel::uitest::press_dump;
using kestrel::uitest::rule_count;
using kestrel::uitest::SaveDialogSeen;
using kestrel::uitest::show_tab;
using kestrel::uitest::SimDevice;

Q_DECLARE_METATYPE(kestrel::sim::Console)

namespace {

constexpr int kJobTimeoutMs = 30000;

bool operation_buttons_enabled(const TabGui& tab) {
    for (QPushButton* button : tab.buttons) {
        if (!button->isEnabled()) {
            return false;
        }
    }
    return true;
}

bool operation_buttons_disabled(const TabGui& tab) {
    for (QPushButton* button : tab.buttons) {
        if (button->isEnabled()) {
            return false;
        }
    }
    return true;
}

QByteArray bytes_of(const std::vector<std::uint8_t>& data) {
    return QByteArray(reinterpret_cast<const char*>(data.data()), static_cast<int>(data.size()));
}

QByteArray file_contents(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return file.readAll();
}

}  // namespace

class TabGuiTest : public QObject {
    Q_OBJECT

  private slots:
    void start_up_state();
    void select_console_logs_and_refills();
    void log_shows_text_as_written_data();
    void log_shows_text_as_written();
    void separator_rule_does_not_spread_to_later_lines();
    void print_error_data();
    void print_error();
    void info_runs_the_active_consoles_job_data();
    void info_runs_the_active_consoles_job();
    void info_presets_the_rom_size_of_a_known_cartridge();
    void cancelled_save_dialog_starts_nothing_data();
    void cancelled_save_dialog_starts_nothing();
    void dump_data();
    void dump();
    void a_name_typed_without_extension_asks_before_replacing_data();
    void a_name_typed_without_extension_asks_before_replacing();
    void the_zip_filter_saves_a_torrentzip_archive();
    void closing_during_a_dump_stops_it_without_a_file();
    void closing_deletes_the_jobs_after_their_runs();
    void several_dumpers_use_the_one_chosen();
    void a_dumper_that_comes_hides_the_picture_of_the_last_reads();
    void info_finds_the_mapper_that_dump_reads_through();
};

void TabGuiTest::start_up_state() {
    TabGui tab;
    QCOMPARE(log_lines(tab.console),
             (QStringList{"Please select a console", "Default is MD", QString()}));
    QCOMPARE(tab.progress->value(), 0);
    QCOMPARE(tab.progress->maximum(), 1);
    QCOMPARE(tab.progress->text(), QStringLiteral("0%"));
    QVERIFY(operation_buttons_enabled(tab));
    QVERIFY(!tab.cancel_button->isEnabled());
    QCOMPARE(tab.console_type, int(kestrel::MD));
    QCOMPARE(tab.settings->rom_size, 131072);

    QVERIFY(tab.console->isReadOnly());
    QCOMPARE(tab.console->minimumWidth(), 400);
    QCOMPARE(tab.console->font().family(), QStringLiteral("Courier"));
    QCOMPARE(tab.console->font().pointSize(), 9);
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        QCOMPARE(tab.console->palette().color(group, QPalette::Base), QColor(112, 146, 190));
    }
}

void TabGuiTest::select_console_logs_and_refills() {
    TabGui tab;
    const int start_lines = log_lines(tab.console).size();
    tab.select_console(kestrel::SMS);
    QCOMPARE(log_lines(tab.console).last(), QStringLiteral("Select SMS."));
    QCOMPARE(tab.console_type, int(kestrel::SMS));
    QCOMPARE(tab.settings->rom_combo->currentText(), QStringLiteral("256 Kbytes"));

    tab.select_console(kestrel::SMS);
    tab.select_console(kestrel::MD);
    QCOMPARE(log_lines(tab.console).mid(start_lines),
             (QStringList{"Select SMS.", "Select SMS.", "Select MD."}));
    QCOMPARE(tab.settings->rom_combo->currentText(), QStringLiteral("128 Kbytes"));

    tab.select_console(7);
    QCOMPARE(log_lines(tab.console).size(), start_lines + 3);
    QCOMPARE(tab.console_type, 7);
}

// Lines that hold markup, line breaks or other outside text show exactly what they hold.
void TabGuiTest::log_shows_text_as_written_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("markup") << "Driver label: <b>KESTREL</b>"
                            << QStringList{"Driver label: <b>KESTREL</b>"};
    QTest::newRow("rule markup in a longer line") << "<hr><br>x" << QStringList{"<hr><br>x"};
    QTest::newRow("entities") << "a &amp; b <i" << QStringList{"a &amp; b <i"};
    QTest::newRow("path on its own line")
        << "Reading data from ROM to file:\n/tmp/<a>/rom.md"
        << QStringList{"Reading data from ROM to file:", "/tmp/<a>/rom.md"};
    QTest::newRow("blank separator") << "\r\n" << QStringList{QString(), QString()};
    QTest::newRow("trailing line break") << "done\r\n" << QStringList{"done", QString()};
    QTest::newRow("not latin") << QStringLiteral("タイトル 游戏") << QStringList{"タイトル 游戏"};
}

void TabGuiTest::log_shows_text_as_written() {
    QFETCH(QString, text);
    QFETCH(QStringList, lines);

    TabGui tab;
    const int start_lines = log_lines(tab.console).size();
    tab.info(text);
    QCOMPARE(log_lines(tab.console).mid(start_lines), lines);
    QCOMPARE(rule_count(tab.console), 0);
    QVERIFY(tab.console->textCursor().atEnd());
}

void TabGuiTest::separator_rule_does_not_spread_to_later_lines() {
    TabGui tab;
    tab.info(QStringLiteral("<hr><br>"));
    QCOMPARE(rule_count(tab.console), 1);
    tab.info(QStringLiteral("next run"));
    tab.info(QStringLiteral("\r\n"));
    QCOMPARE(rule_count(tab.console), 1);
    QCOMPARE(log_lines(tab.console).last(), QString());
    QVERIFY(log_lines(tab.console).contains(QStringLiteral("next run")));
}

// The end of a dump: result line, rule, bar back to 0 % and the buttons back.
void TabGuiTest::print_error_data() {
    QTest::addColumn<int>("err");
    QTest::addColumn<QString>("result");

    QTest::newRow("success") << 1 << ">Success!";
    QTest::newRow("failure") << 0 << ">Operation failure.";
    QTest::newRow("other code") << 2 << QString();
    QTest::newRow("negative code") << -1 << QString();
}

void TabGuiTest::print_error() {
    QFETCH(int, err);
    QFETCH(QString, result);

    TabGui tab;
    tab.enable_buttons(false);
    tab.setProgress(1, 1);
    const QStringList before = log_lines(tab.console);
    tab.print_error(err);

    QStringList added = log_lines(tab.console).mid(before.size());
    if (!result.isEmpty()) {
        QVERIFY(!added.isEmpty());
        QCOMPARE(added.takeFirst(), result);
    }
    // The separator adds only blank-looking lines: the rule and its line break.
    QVERIFY(!added.isEmpty());
    for (const QString& line : added) {
        QVERIFY(line.trimmed().isEmpty());
    }
    QCOMPARE(rule_count(tab.console), 1);
    QCOMPARE(tab.progress->value(), 0);
    QCOMPARE(tab.progress->maximum(), 1);
    QVERIFY(operation_buttons_enabled(tab));
    QVERIFY(!tab.cancel_button->isEnabled());
}

// Info starts the identify job of the console active at the press; only the SMS job
// writes the paging registers. Nothing in the tab changes but the log.
void TabGuiTest::info_runs_the_active_consoles_job_data() {
    QTest::addColumn<kestrel::sim::Console>("cartridge");
    QTest::addColumn<int>("console");
    QTest::addColumn<bool>("pages");

    QTest::newRow("md") << kestrel::sim::Console::MD << int(kestrel::MD) << false;
    QTest::newRow("sms") << kestrel::sim::Console::SMS << int(kestrel::SMS) << true;
}

void TabGuiTest::info_runs_the_active_consoles_job() {
    QFETCH(kestrel::sim::Console, cartridge);
    QFETCH(int, console);
    QFETCH(bool, pages);

    SimDevice device(cartridge, kestrel::uitest::patterned_rom(64 * 1024));
    TabGui tab;
    show_tab(tab);
    if (console != tab.console_type) {
        tab.select_console(console);
    }
    const int rom_size = tab.settings->rom_size;
    const int start_lines = log_lines(tab.console).size();

    QTest::mouseClick(tab.buttons[0], Qt::LeftButton);
    QVERIFY(operation_buttons_enabled(tab));
    QTRY_VERIFY_WITH_TIMEOUT(
        log_lines(tab.console)
            .contains(QStringLiteral("Please set ROM SIZE by yourself to dump the ROM")),
        kJobTimeoutMs);
    QVERIFY(tab.sms_info_job->wait(kJobTimeoutMs) && tab.md_info_job->wait(kJobTimeoutMs));
    QCoreApplication::processEvents();

    const QStringList added = log_lines(tab.console).mid(start_lines);
    QCOMPARE(added.first(), QStringLiteral("--Device information--"));
    QVERIFY(added.contains(QStringLiteral("Driver label: KESTREL")));
    QVERIFY(!added.contains(QStringLiteral(">Success!")));
    QVERIFY(!added.contains(QStringLiteral(">Operation failure.")));
    QCOMPARE(rule_count(tab.console), 0);
    QVERIFY(operation_buttons_enabled(tab));
    QVERIFY(!tab.cancel_button->isEnabled());
    QCOMPARE(tab.progress->value(), 0);
    QCOMPARE(tab.settings->rom_size, rom_size);
    QCOMPARE(!device.dumper.commands().empty(), pages);
}

void TabGuiTest::info_presets_the_rom_size_of_a_known_cartridge() {
    const kestrel::MdCatalogEntry& entry = kestrel::md_catalog[0];
    std::vector<std::uint8_t> rom = kestrel::uitest::patterned_rom(entry.size);
    const std::vector<std::uint8_t> key = kestrel::test::make_key_window(entry.key_crc);
    std::copy(key.begin(), key.end(), rom.begin());
    SimDevice device(kestrel::sim::Console::MD, rom);

    TabGui tab;
    tab.push_info();
    QTRY_COMPARE_WITH_TIMEOUT(tab.settings->rom_size, static_cast<int>(entry.size), kJobTimeoutMs);
    QCOMPARE(tab.settings->rom_combo->currentText(),
             QStringLiteral("%1 Kbytes").arg(entry.size / 1024));
    QVERIFY(log_lines(tab.console).contains(QStringLiteral("--MD/GENS Cartridge information--")));
}

// The dialog shows the console's filter, then the archive's, in the current directory;
// cancelling it leaves the tab as it was.
void TabGuiTest::cancelled_save_dialog_starts_nothing_data() {
    QTest::addColumn<int>("console");
    QTest::addColumn<QString>("filter");

    QTest::newRow("md") << int(kestrel::MD) << "MD Rom (*.md)";
    QTest::newRow("sms") << int(kestrel::SMS) << "SMS Rom (*.sms)";
}

void TabGuiTest::cancelled_save_dialog_starts_nothing() {
    QFETCH(int, console);
    QFETCH(QString, filter);

    TabGui tab;
    show_tab(tab);
    // MD is active from the start; Dump acts on it without a choice.
    if (console != tab.console_type) {
        tab.select_console(console);
    }
    tab.setProgress(3, 7);
    const QString log = tab.console->toPlainText();

    const SaveDialogSeen seen = press_dump(tab, QString());
    QVERIFY(seen.seen);
    QCOMPARE(seen.title, QStringLiteral("Read ROM to..."));
    QCOMPARE(seen.filters, (QStringList{filter, QStringLiteral("Zip archive (*.zip)")}));
    QCOMPARE(seen.directory, QDir::currentPath());

    QCoreApplication::processEvents();
    QCOMPARE(tab.console->toPlainText(), log);
    QVERIFY(operation_buttons_enabled(tab));
    QVERIFY(!tab.cancel_button->isEnabled());
    QCOMPARE(tab.progress->value(), 3);
    QCOMPARE(tab.progress->maximum(), 7);
    QVERIFY(!tab.md_dump_job->isRunning() && !tab.sms_dump_job->isRunning());
}

// What the user does while a dump is held at its first read.
enum class MidDump { Nothing, PressCancel, ChooseOtherConsole };
Q_DECLARE_METATYPE(MidDump)

// Dump through the real dialog and the real job: buttons off during the run, the file
// the job wrote, and the result the tab prints.
void TabGuiTest::dump_data() {
    QTest::addColumn<kestrel::sim::Console>("cartridge");
    QTest::addColumn<int>("console");
    QTest::addColumn<QString>("file");
    QTest::addColumn<int>("rom_size");
    QTest::addColumn<bool>("read_fails");
    QTest::addColumn<MidDump>("mid_dump");
    QTest::addColumn<QString>("result");

    const auto md = kestrel::sim::Console::MD;
    const auto sms = kestrel::sim::Console::SMS;
    QTest::newRow("md, size chosen in the panel")
        << md << int(kestrel::MD) << "rom.md" << 262144 << false << MidDump::Nothing << ">Success!";
    QTest::newRow("sms") << sms << int(kestrel::SMS) << "rom.sms" << 8192 << false
                         << MidDump::Nothing << ">Success!";
#ifdef _WIN32
    // Windows allows no < or > in a file name: entities alone.
    QTest::newRow("path with blanks and entities")
        << md << int(kestrel::MD) << "my &lt;b&gt;dump é &amp;.md" << 131072 << false
        << MidDump::Nothing << ">Success!";
#else
    QTest::newRow("path with blanks and markup")
        << md << int(kestrel::MD) << "my <b>dump<i> é &amp;.md" << 131072 << false
        << MidDump::Nothing << ">Success!";
#endif
    QTest::newRow("md read fails") << md << int(kestrel::MD) << "bad.md" << 524288 << true
                                   << MidDump::Nothing << ">Operation failure.";
    QTest::newRow("cancel pressed") << md << int(kestrel::MD) << "cancelled.md" << 524288 << false
                                    << MidDump::PressCancel << ">Operation failure.";
    QTest::newRow("sms cancel pressed") << sms << int(kestrel::SMS) << "cancelled.sms" << 262144
                                        << false << MidDump::PressCancel << ">Operation failure.";
    QTest::newRow("other console chosen mid-dump")
        << md << int(kestrel::MD) << "kept.md" << 393216 << false << MidDump::ChooseOtherConsole
        << ">Success!";
}

void TabGuiTest::dump() {
    QFETCH(kestrel::sim::Console, cartridge);
    QFETCH(int, console);
    QFETCH(QString, file);
    QFETCH(int, rom_size);
    QFETCH(bool, read_fails);
    QFETCH(MidDump, mid_dump);
    QFETCH(QString, result);

    const std::vector<std::uint8_t> rom = kestrel::uitest::patterned_rom(rom_size);
    SimDevice device(cartridge, rom);
    if (read_fails) {
        kestrel::sim::SimFaults faults;
        faults.fail_reads_after = 2;
        device.dumper.set_faults(faults);
    }
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(file);

    TabGui tab;
    show_tab(tab);
    tab.select_console(console);
    tab.settings->select_rom_size(rom_size);
    QCOMPARE(tab.settings->rom_size, rom_size);
    // Held at the first ROM read, so the tab can be looked at mid-dump.
    device.gate.close_gate();

    const SaveDialogSeen seen = press_dump(tab, path);
    QVERIFY(seen.seen);
    QVERIFY(operation_buttons_disabled(tab));
    QVERIFY(tab.cancel_button->isEnabled());
    QCOMPARE(log_lines(tab.console).mid(log_lines(tab.console).size() - 2),
             (QStringList{"Reading data from ROM to file:", path}));
    QTRY_VERIFY_WITH_TIMEOUT(device.gate.held_reads() > 0, kJobTimeoutMs);
    QVERIFY(operation_buttons_disabled(tab));
    if (mid_dump == MidDump::PressCancel) {
        QTest::mouseClick(tab.cancel_button, Qt::LeftButton);
    } else if (mid_dump == MidDump::ChooseOtherConsole) {
        const int other = console == kestrel::MD ? kestrel::SMS : kestrel::MD;
        tab.select_console(other);
        QCOMPARE(tab.console_type, other);
        QVERIFY(tab.settings->rom_size != rom_size);
        QVERIFY(operation_buttons_disabled(tab));
    }
    device.gate.open_gate();

    QTRY_VERIFY_WITH_TIMEOUT(log_lines(tab.console).contains(result), kJobTimeoutMs);
    QCOMPARE(log_lines(tab.console).contains(QStringLiteral("Dump canceled.")),
             mid_dump == MidDump::PressCancel);
    QCOMPARE(rule_count(tab.console), 1);
    QCOMPARE(tab.progress->value(), 0);
    QCOMPARE(tab.progress->maximum(), 1);
    QVERIFY(operation_buttons_enabled(tab));
    QVERIFY(!tab.cancel_button->isEnabled());
    if (result == QLatin1String(">Success!")) {
        QCOMPARE(file_contents(path), bytes_of(rom));
    } else {
        QVERIFY(!QFile::exists(path));
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList());
    }
}

// "sonic-first" typed where sonic-first.md is: the real dialog completes the name first, so
// it asks before replacing that file; a no keeps the file and starts nothing, a yes dumps
// over it.
void TabGuiTest::a_name_typed_without_extension_asks_before_replacing_data() {
    QTest::addColumn<bool>("replace");
    QTest::newRow("kept") << false;
    QTest::newRow("replaced") << true;
}

void TabGuiTest::a_name_typed_without_extension_asks_before_replacing() {
    QFETCH(bool, replace);
#ifdef _WIN32
    QSKIP(
        "Qt's file dialog under Wine gives back the folder of a name typed without an "
        "extension");
#endif
    const std::vector<std::uint8_t> rom = kestrel::uitest::patterned_rom(131072);
    SimDevice device(kestrel::sim::Console::MD, rom);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString earlier = dir.filePath(QStringLiteral("sonic-first.md"));
    const QByteArray sonic("an earlier dump of another game");
    {
        QFile file(earlier);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(sonic);
    }
    TabGui tab;
    show_tab(tab);
    tab.settings->select_rom_size(131072);
    const QString log = tab.console->toPlainText();

    SaveDialogSeen seen;
    kestrel::uitest::answer_next_save_dialog_and_question(
        &seen, dir.filePath(QStringLiteral("sonic-first")), replace);
    QTest::mouseClick(tab.buttons[1], Qt::LeftButton);
    QVERIFY(seen.seen);
    QTRY_VERIFY_WITH_TIMEOUT(!seen.question.isEmpty(), kJobTimeoutMs);
    QVERIFY2(seen.question.startsWith(QStringLiteral("sonic-first.md already exists.")),
             qPrintable(seen.question));
    if (!replace) {
        QCoreApplication::processEvents();
        QCOMPARE(tab.console->toPlainText(), log);
        QVERIFY(!tab.md_dump_job->isRunning());
        QCOMPARE(file_contents(earlier), sonic);
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(log_lines(tab.console).contains(QStringLiteral(">Success!")),
                             kJobTimeoutMs);
    QVERIFY(log_lines(tab.console).contains(earlier));
    QCOMPARE(file_contents(earlier), bytes_of(rom));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"sonic-first.md"});
}

// The dialog's Zip filter: a name typed without an extension becomes NAME.zip, a TorrentZip
// archive holding the image as NAME.md, which no DAT names here.
void TabGuiTest::the_zip_filter_saves_a_torrentzip_archive() {
#ifdef _WIN32
    QSKIP(
        "Qt's file dialog under Wine gives back the folder of a name typed without an "
        "extension");
#endif
    const std::vector<std::uint8_t> rom = kestrel::uitest::patterned_rom(131072);
    SimDevice device(kestrel::sim::Console::MD, rom);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TabGui tab;
    show_tab(tab);
    tab.settings->select_rom_size(131072);

    SaveDialogSeen seen;
    kestrel::uitest::answer_next_save_dialog(&seen, dir.filePath(QStringLiteral("zipped")),
                                             QStringLiteral("Zip archive (*.zip)"));
    QTest::mouseClick(tab.buttons[1], Qt::LeftButton);
    QVERIFY(seen.seen);
    QTRY_VERIFY_WITH_TIMEOUT(log_lines(tab.console).contains(QStringLiteral(">Success!")),
                             kJobTimeoutMs);
    const QString path = dir.filePath(QStringLiteral("zipped.zip"));
    QVERIFY(log_lines(tab.console).contains(path));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"zipped.zip"});
    const QByteArray archive = file_contents(path);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(archive.constData());
    const kestrel::TorrentZipCheck check =
        kestrel::check_torrentzip(bytes, static_cast<std::size_t>(archive.size()));
    QCOMPARE(int(check.fault), int(kestrel::TorrentZipFault::None));
    // Read back by libarchive, a reader of its own.
    const kestrel::ArchiveListing listing = kestrel::list_archive(path.toStdString());
    QVERIFY(!listing.failure);
    QCOMPARE(listing.entries.size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(listing.entries[0].name), QStringLiteral("zipped.md"));
    const kestrel::ImageBytes entry =
        kestrel::read_archive_entry(path.toStdString(), listing.entries[0], rom.size());
    QVERIFY(!entry.failure);
    QVERIFY(entry.bytes == rom);
}

void TabGuiTest::closing_during_a_dump_stops_it_without_a_file() {
    SimDevice device(kestrel::sim::Console::MD, kestrel::uitest::patterned_rom(5 * 1024 * 1024));
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("closed.md"));

    auto* tab = new TabGui;
    show_tab(*tab);
    tab->settings->select_rom_size(5 * 1024 * 1024);
    device.gate.close_gate();
    QVERIFY(press_dump(*tab, path).seen);
    QTRY_VERIFY_WITH_TIMEOUT(device.gate.held_reads() > 0, kJobTimeoutMs);

    // The held read goes on a while after the closing tab has cancelled the dump; the
    // tab must still be closing then, waiting for the job.
    mdThreadDump* job = tab->md_dump_job;
    QSignalSpy finished(job, &QThread::finished);
    std::atomic<bool> closed{false};
    bool closed_before_the_read_went_on = false;
    std::thread opener([&] {
        while (job->cancel_flag == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        closed_before_the_read_went_on = closed;
        device.gate.open_gate();
    });
    delete tab;
    closed = true;
    opener.join();

    QVERIFY(!closed_before_the_read_went_on);
    QCOMPARE(finished.count(), 1);
    QVERIFY(!QFile::exists(path));
    QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void TabGuiTest::closing_deletes_the_jobs_after_their_runs() {
    SimDevice device(kestrel::sim::Console::SMS, kestrel::uitest::patterned_rom(256 * 1024));
    auto* tab = new TabGui;
    show_tab(*tab);
    tab->select_console(kestrel::SMS);
    QSignalSpy identified(tab->sms_info_job, &QThread::finished);
    QTest::mouseClick(tab->buttons[0], Qt::LeftButton);

    // Closed while Info may still run: every job is gone with the tab, the running one
    // only after its run ended.
    const QList<QPointer<QThread>> jobs{tab->sms_info_job, tab->sms_dump_job, tab->md_info_job,
                                        tab->md_dump_job};
    delete tab;
    QCOMPARE(identified.count(), 1);
    for (const QPointer<QThread>& job : jobs) {
        QVERIFY(job.isNull());
    }
}

// Runs Info to its end and gives back the lines it added to the log.
QStringList info_lines(TabGui& tab) {
    const int start = log_lines(tab.console).size();
    tab.push_info();
    if (!tab.md_info_job->wait(kJobTimeoutMs))
        return {};
    QCoreApplication::processEvents();
    return log_lines(tab.console).mid(start);
}

// With several dumpers the window names the one its operations use and lets the user choose
// it; a dumper that comes beside it is named in the log and used by nothing.
void TabGuiTest::several_dumpers_use_the_one_chosen() {
    SimDevice device(kestrel::sim::Console::MD, kestrel::uitest::patterned_rom(64 * 1024));
    const std::array<std::uint8_t, 16> firmware = {'F', 'W', ' ', '2'};
    kestrel::sim::SimDumper second(kestrel::sim::Console::MD,
                                   kestrel::uitest::patterned_rom(64 * 1024), "SECOND", firmware);
    device.platform.attach('F', &second);
    TabGui tab;
    QComboBox* choice = tab.presence->dumper_choice;
    QVERIFY(!choice->isHidden());
    QCOMPARE(choice->count(), 2);
    QCOMPARE(choice->currentText(), QStringLiteral("KESTREL, firmware KST-FW 1.04, on E:"));

    choice->setCurrentIndex(1);
    emit choice->activated(1);
    QStringList lines = info_lines(tab);
    QCOMPARE(lines.value(0), QStringLiteral("Using the dumper SECOND, firmware FW 2, on F:."));
    QVERIFY(lines.contains(QStringLiteral("Driver label: SECOND")));

    // A dumper on a drive before both comes: it is no arrival to identify, and Info stays
    // on the chosen one.
    kestrel::sim::SimDumper third(kestrel::sim::Console::MD,
                                  kestrel::uitest::patterned_rom(64 * 1024), "THIRD", firmware);
    device.platform.attach('D', &third);
    tab.presence->look(true);
    QVERIFY(!tab.md_info_job->isRunning());
    QVERIFY(log_lines(tab.console)
                .contains(QStringLiteral("Another dumper is there: THIRD, firmware FW 2, on D:. "
                                         "The operations go on using SECOND, firmware FW 2, on "
                                         "F: until you choose another above.")));
    QCOMPARE(choice->count(), 3);
    QVERIFY(info_lines(tab).contains(QStringLiteral("Driver label: SECOND")));

    // Down to one dumper: no choice shown, and operations find it themselves.
    device.platform.detach('F');
    device.platform.detach('D');
    tab.presence->look(true);
    QVERIFY(choice->isHidden());
    lines = info_lines(tab);
    QCOMPARE(lines.value(0), QStringLiteral("--Device information--"));
    QVERIFY(lines.contains(QStringLiteral("Driver label: KESTREL")));
}

// The dumper goes and comes back, perhaps with another cartridge: the picture of the last
// dump's reads goes, also when the user chose not to identify a dumper that comes.
void TabGuiTest::a_dumper_that_comes_hides_the_picture_of_the_last_reads() {
    kestrel::uitest::WindowHome home;  // the choice below is remembered
    SimDevice device(kestrel::sim::Console::MD, kestrel::uitest::patterned_rom(64 * 1024));
    TabGui tab;
    tab.presence->identify_on_arrival->setChecked(false);
    tab.show_diagnosis(kestrel::uitest::dirty_d3_diagnosis());
    QVERIFY(!tab.picture_scroll->isHidden());

    device.platform.detach('E');
    tab.presence->look(true);
    QVERIFY(!tab.picture_scroll->isHidden());  // gone, nothing came
    device.platform.attach('E', &device.dumper);
    tab.presence->look(true);
    QVERIFY(tab.picture_scroll->isHidden());
    QVERIFY(!tab.md_info_job->isRunning());
}

// A Codemasters cartridge dumped through Sega's mapper, without an Info first, reads one bank
// over and over, the same twice: the log names the mapper as well as the contacts. Info then
// names the mapper and presets the size its header gives; Dump reads through that mapper, to
// the exact image.
void TabGuiTest::info_finds_the_mapper_that_dump_reads_through() {
    std::vector<std::uint8_t> rom = kestrel::uitest::patterned_rom(512 * 1024);
    kestrel::test::put_codemasters_header(rom, 32);
    SimDevice device(kestrel::sim::Console::SMS, rom);
    device.dumper.set_mapper(kestrel::sim::SimMapper::Codemasters);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    TabGui tab;
    show_tab(tab);
    tab.select_console(kestrel::SMS);
    tab.settings->select_rom_size(128 * 1024);

    QVERIFY(press_dump(tab, dir.filePath(QStringLiteral("sega-way.sms"))).seen);
    QTRY_VERIFY_WITH_TIMEOUT(log_lines(tab.console).contains(QStringLiteral(">Operation failure.")),
                             kJobTimeoutMs);
    QVERIFY(log_lines(tab.console)
                .contains(QStringLiteral("Every bank read the same: so reads a clean cartridge "
                                         "with another mapper than Sega's too. Press Info, "
                                         "which finds the Codemasters, Korean and MSX-style "
                                         "mappers, then Dump again.")));

    tab.push_info();
    QTRY_VERIFY_WITH_TIMEOUT(log_lines(tab.console).contains(QStringLiteral("Mapper: Codemasters")),
                             kJobTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(tab.settings->rom_size, 512 * 1024, kJobTimeoutMs);
    QVERIFY(tab.sms_info_job->wait(kJobTimeoutMs));
    const QString path = dir.filePath(QStringLiteral("micro.sms"));
    QVERIFY(press_dump(tab, path).seen);
    QTRY_VERIFY_WITH_TIMEOUT(log_lines(tab.console).contains(QStringLiteral(">Success!")),
                             kJobTimeoutMs);
    QCOMPARE(file_contents(path), bytes_of(rom));
}

QTEST_MAIN(TabGuiTest)
#include "tab_gui_test.moc"
