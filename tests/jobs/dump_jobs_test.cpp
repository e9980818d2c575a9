// The dump jobs against the simulated dumper: the image file, the CRC line, the progress
// and result signals, the paging writes, and every way a dump can fail or be cancelled
// without leaving a bad or partial file.

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <atomic>
#include <mutex>
#include <thread>

#include "device/device_link.h"
#include "jobs/md_thread_dump.h"
#include "jobs/sms_thread_dump.h"
#include "tests/jobs/job_rig.h"
#include "tests/support/cartridge_builder.h"
#include "tests/support/key_window.h"
#include "tests/ui/image_hash_lines.h"

using namespace kestrel;
using namespace kestrel::test;

namespace {

constexpr int kPiece = 131072;
constexpr int kBank = 16384;
constexpr std::uint32_t kUnknownKey = 0;

using Rom = std::vector<std::uint8_t>;

Rom cartridge(sim::Console console, int size) {
    return console == sim::Console::MD ? md_cartridge(size, kUnknownKey)
                                       : sms_cartridge(size, kUnknownKey);
}

QByteArray bytes_of(const Rom& rom) {
    return QByteArray(reinterpret_cast<const char*>(rom.data()), static_cast<int>(rom.size()));
}

QByteArray file_contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void write_file(const QString& path, const QByteArray& contents) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(contents), contents.size());
}

// Everything in a folder, hidden files included, so a left-over temporary file shows.
QStringList entries(const QString& folder) {
    return QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden,
                                  QDir::Name);
}

// Reads in pieces: 1 first, then the offset each piece began at.
QStringList md_progress(int rom_size) {
    QStringList events{progress_event(1, rom_size)};
    for (int offset = 0; offset < rom_size; offset += kPiece)
        events << progress_event(offset, rom_size);
    return events;
}

// Banks above 48 KiB report the offset each began at; smaller images the end of each of
// the three windows.
QStringList sms_progress(int rom_size) {
    QStringList events{progress_event(1, rom_size)};
    if (rom_size > 3 * kBank) {
        for (int offset = 0; offset < rom_size; offset += kBank)
            events << progress_event(offset, rom_size);
    } else {
        for (int end = kBank; end <= 3 * kBank; end += kBank)
            events << progress_event(end, rom_size);
    }
    return events;
}

// The first n events of a list.
QStringList first(const QStringList& events, int n) {
    return QStringList(events.mid(0, n));
}

// The lines of a saved image; the test cartridges carry no header and no source knows
// them, so they are read twice.
QStringList saved(const QString& path, const Rom& rom) {
    return log_events(QStringList{"Save file success." + path} + uitest::image_hash_lines(rom))
           << log_event("Internal checksum: no header to check.")
           << log_event("The cartridge reads the same twice, but no source knows this dump.")
           << progress_event(1, 1) << error_event(1);
}

// A dump that nothing vouches for reads the cartridge a second time, with the same
// progress.
QStringList read_twice(const QStringList& progress) {
    return progress +
           QStringList{
               log_event("Nothing vouches for this dump: reading the cartridge a second time.")} +
           progress;
}

QStringList failed(const QString& line) {
    return {log_event(line), progress_event(1, 1), error_event(0)};
}

sim::SimCommand bank_select(int bank) {
    return sim::SimCommand{0x0613, 2 * 0xFFFF, static_cast<std::uint16_t>(bank)};
}

// The tab's dump job for a console, set up to dump rom_size bytes to path and traced.
QThread* dump_job(TabGui& tab, sim::Console console, SignalTrace& trace, const QString& path,
                  int rom_size) {
    if (console == sim::Console::MD) {
        trace.watch(tab.md_dump_job);
        tab.md_dump_job->file_name = path;
        tab.md_dump_job->rom_size = rom_size;
        return tab.md_dump_job;
    }
    trace.watch(tab.sms_dump_job);
    tab.sms_dump_job->file_name = path;
    tab.sms_dump_job->rom_size = rom_size;
    return tab.sms_dump_job;
}

// Presses Cancel from within the run, as soon as it reports its first progress.
template <class Job>
void cancel_on_first_progress(Job* job, QObject* context) {
    QObject::connect(
        job, &Job::set_progress, context, [job] { job->canceled(); }, Qt::DirectConnection);
}

void cancel_on_first_progress(QThread* job, QObject* context) {
    if (auto* md = qobject_cast<mdThreadDump*>(job))
        return cancel_on_first_progress(md, context);
    cancel_on_first_progress(qobject_cast<smsThreadDump*>(job), context);
}

}  // namespace

Q_DECLARE_METATYPE(sim::Console)

class DumpJobsTest : public QObject {
    Q_OBJECT
  private slots:
    void md_dump_data();
    void md_dump();
    void sms_dump_data();
    void sms_dump();
    void saves_under_the_name_as_given_data();
    void saves_under_the_name_as_given();
    void failed_save_data();
    void failed_save();
    void failed_read_data();
    void failed_read();
    void failed_bank_select();
    void stuck_data_line_is_not_vouched_for();
    void cancel_data();
    void cancel();
    void cancel_before_a_run_is_forgotten();
    void closing_the_tab_stops_a_dump();
    void closing_the_tab_as_a_dump_starts_saves_nothing();
};

void DumpJobsTest::md_dump_data() {
    QTest::addColumn<int>("rom_size");
    QTest::addColumn<bool>("short_crc");  // image forged so that its CRC is 0x0000abcd
    QTest::newRow("128 KiB, one piece") << 131072 << false;
    QTest::newRow("512 KiB") << 524288 << false;
    QTest::newRow("5 MiB, 40 pieces") << 5242880 << false;
    QTest::newRow("no ROM SIZE choice, ends on a half piece") << 196608 << false;
    QTest::newRow("CRC with zero high digits") << 131072 << true;
}

void DumpJobsTest::md_dump() {
    QFETCH(int, rom_size);
    QFETCH(bool, short_crc);
    Rom rom = md_cartridge(rom_size, kUnknownKey);
    if (short_crc)
        forge_crc32(rom.data(), rom.size(), 0xabcd);
    JobRig rig(sim::Console::MD, rom);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath("game.md");
    SignalTrace trace;

    QVERIFY(run_to_end(dump_job(rig.tab(), sim::Console::MD, trace, path, rom_size)));

    QCOMPARE(trace.events(), read_twice(md_progress(rom_size)) + saved(path, rom));
    QCOMPARE(file_contents(path), bytes_of(rom));
    QCOMPARE(entries(folder.path()), QStringList{"game.md"});
    // Read twice: nothing vouches for the test cartridges.
    QCOMPARE(rig.dumper()->rom_reads(),
             static_cast<std::size_t>(2 * ((rom_size + kPiece - 1) / kPiece)));
    if (short_crc)
        QVERIFY(trace.events().contains(log_event("File CRC: 0xabcd")));
    if (rom_size == 5242880)
        QCOMPARE(trace.events().at(40), progress_event(5111808, rom_size));
}

void DumpJobsTest::sms_dump_data() {
    QTest::addColumn<int>("rom_size");
    QTest::addColumn<int>("banks");  // 0: the three fixed windows, no paging write
    QTest::addColumn<bool>("short_crc");
    QTest::newRow("8 KiB, three windows read") << 8192 << 0 << false;
    QTest::newRow("32 KiB") << 32768 << 0 << false;
    QTest::newRow("48 KiB, largest unpaged") << 49152 << 0 << false;
    QTest::newRow("64 KiB, smallest paged") << 65536 << 4 << false;
    QTest::newRow("432 KiB") << 442368 << 27 << false;
    QTest::newRow("800 KiB") << 819200 << 50 << false;
    QTest::newRow("1 MiB") << 1048576 << 64 << false;
    QTest::newRow("no ROM SIZE choice, ends on a half bank") << 73728 << 5 << false;
    QTest::newRow("CRC with zero high digits") << 8192 << 0 << true;
}

void DumpJobsTest::sms_dump() {
    QFETCH(int, rom_size);
    QFETCH(int, banks);
    QFETCH(bool, short_crc);
    Rom rom = sms_cartridge(rom_size, kUnknownKey);
    if (short_crc)
        forge_crc32(rom.data(), rom.size(), 0xabcd);
    JobRig rig(sim::Console::SMS, rom);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath("game.sms");
    SignalTrace trace;

    QVERIFY(run_to_end(dump_job(rig.tab(), sim::Console::SMS, trace, path, rom_size)));

    QCOMPARE(trace.events(), read_twice(sms_progress(rom_size)) + saved(path, rom));
    QCOMPARE(file_contents(path), bytes_of(rom));
    std::vector<sim::SimCommand> bank_selects;
    // Both reads: nothing vouches for the test cartridges.
    for (int read = 0; read < 2; ++read) {
        for (int bank = 0; bank < banks; ++bank)
            bank_selects.push_back(bank_select(bank));
    }
    QCOMPARE(rig.dumper()->commands(), bank_selects);
    QCOMPARE(rig.dumper()->rom_reads(), static_cast<std::size_t>(2 * (banks ? banks : 3)));
    if (short_crc)
        QVERIFY(trace.events().contains(log_event("File CRC: 0xabcd")));
}

void DumpJobsTest::saves_under_the_name_as_given_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QByteArray>("existing");  // what the path held before; empty: nothing
    QTest::newRow("new file") << "game.md" << QByteArray();
#ifdef _WIN32
    // Windows allows no < or > in a file name.
    QTest::newRow("characters no 8-bit codepage holds")
        << QString::fromUtf8("Sönic & Knuckles 日本 [b].md") << QByteArray();
#else
    QTest::newRow("characters no 8-bit codepage holds")
        << QString::fromUtf8("Sönic & Knuckles 日本 <b>.md") << QByteArray();
#endif
    QTest::newRow("longer file replaced whole") << "game.md" << QByteArray(3 * kPiece, '\x5a');
}

void DumpJobsTest::saves_under_the_name_as_given() {
    QFETCH(QString, name);
    QFETCH(QByteArray, existing);
    const Rom rom = md_cartridge(kPiece, kUnknownKey);
    JobRig rig(sim::Console::MD, rom);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(name);
    if (!existing.isEmpty())
        write_file(path, existing);
    SignalTrace trace;

    QVERIFY(run_to_end(dump_job(rig.tab(), sim::Console::MD, trace, path, kPiece)));

    QCOMPARE(trace.events(), read_twice(md_progress(kPiece)) + saved(path, rom));
    QCOMPARE(file_contents(path), bytes_of(rom));
    QCOMPARE(entries(folder.path()), QStringList{name});
}

void DumpJobsTest::failed_save_data() {
    QTest::addColumn<sim::Console>("console");
    QTest::addColumn<QString>("name");  // relative to the test folder
    QTest::addColumn<bool>("name_is_folder");
    QTest::addColumn<QString>("cause");  // the line after "Save file error."
    QTest::newRow("md, folder does not exist")
        << sim::Console::MD << "missing/game.md" << false << "Cause: no such folder";
    QTest::newRow("sms, folder does not exist")
        << sim::Console::SMS << "missing/game.sms" << false << "Cause: no such folder";
    QTest::newRow("md, path is a folder")
        << sim::Console::MD << "game.md" << true << "Cause: a folder has that name";
}

void DumpJobsTest::failed_save() {
    QFETCH(sim::Console, console);
    QFETCH(QString, name);
    QFETCH(bool, name_is_folder);
    QFETCH(QString, cause);
    const int rom_size = console == sim::Console::MD ? kPiece : 65536;
    JobRig rig(console, cartridge(console, rom_size));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(name);
    if (name_is_folder) {
        QVERIFY(QDir(folder.path()).mkdir(name));
        write_file(path + "/kept.txt", "kept");
    }
    const QStringList before = entries(folder.path());
    SignalTrace trace;

    QVERIFY(run_to_end(dump_job(rig.tab(), console, trace, path, rom_size)));

    const QStringList progress =
        console == sim::Console::MD ? md_progress(rom_size) : sms_progress(rom_size);
    QCOMPARE(trace.events(),
             progress + QStringList{log_event("Save file error." + path)} + failed(cause));
    QCOMPARE(entries(folder.path()), before);
    if (name_is_folder)
        QCOMPARE(file_contents(path + "/kept.txt"), QByteArray("kept"));
}

void DumpJobsTest::failed_read_data() {
    QTest::addColumn<sim::Console>("console");
    QTest::addColumn<int>("rom_size");
    QTest::addColumn<int>("good_reads");  // reads of the ROM file that succeed first
    QTest::addColumn<QStringList>("progress");
    QTest::addColumn<QString>("line");
    QTest::newRow("md, first piece")
        << sim::Console::MD << 524288 << 0 << QStringList{progress_event(1, 524288)}
        << "Read ROM error at 0x0";
    QTest::newRow("md, third piece")
        << sim::Console::MD << 524288 << 2 << first(md_progress(524288), 3)
        << "Read ROM error at 0x40000";
    QTest::newRow("md, last piece of 5 MiB")
        << sim::Console::MD << 5242880 << 39 << first(md_progress(5242880), 40)
        << "Read ROM error at 0x4e0000";
    QTest::newRow("sms, second fixed window")
        << sim::Console::SMS << 49152 << 1 << first(sms_progress(49152), 2)
        << "Read ROM error at 0x4000";
    QTest::newRow("sms, sixth bank")
        << sim::Console::SMS << 1048576 << 5 << first(sms_progress(1048576), 6)
        << "Read ROM error at 0x14000";
}

void DumpJobsTest::failed_read() {
    QFETCH(sim::Console, console);
    QFETCH(int, rom_size);
    QFETCH(int, good_reads);
    QFETCH(QStringList, progress);
    QFETCH(QString, line);
    JobRig rig(console, cartridge(console, rom_size));
    sim::SimFaults faults;
    faults.fail_reads_after = good_reads;
    rig.dumper()->set_faults(faults);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath("game.rom");
    write_file(path, "an earlier good image");
    SignalTrace trace;

    QVERIFY(run_to_end(dump_job(rig.tab(), console, trace, path, rom_size)));

    QCOMPARE(trace.events(), progress + failed(line));
    QCOMPARE(file_contents(path), QByteArray("an earlier good image"));
    QCOMPARE(entries(folder.path()), QStringList{"game.rom"});
}

void DumpJobsTest::failed_bank_select() {
    // A bank that cannot be selected would read as whatever bank the window shows.
    JobRig rig(sim::Console::SMS, cartridge(sim::Console::SMS, 65536));
    sim::SimFaults faults;
    faults.fail_commands = true;
    rig.dumper()->set_faults(faults);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath("game.sms");
    write_file(path, "an earlier good image");
    SignalTrace trace;

    QVERIFY(run_to_end(dump_job(rig.tab(), sim::Console::SMS, trace, path, 65536)));

    QCOMPARE(trace.events(),
             QStringList{progress_event(1, 65536)} + failed("Read ROM error at 0x0"));
    QCOMPARE(file_contents(path), QByteArray("an earlier good image"));
    QCOMPARE(entries(folder.path()), QStringList{"game.sms"});
}

void DumpJobsTest::stuck_data_line_is_not_vouched_for() {
    // D11 stuck at 1 reads the same wrong value both times: the reads agree, the log names the
    // line and nothing is saved.
    JobRig rig(sim::Console::MD, md_cartridge(1048576, kUnknownKey));
    sim::SimFaults faults;
    faults.stuck_data_line = sim::StuckLine{11, true};
    rig.dumper()->set_faults(faults);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath("game.md");
    write_file(path, "an earlier good image");
    SignalTrace trace;

    QVERIFY(run_to_end(dump_job(rig.tab(), sim::Console::MD, trace, path, 1048576)));

    QVERIFY(trace.events().contains(
        log_event("The two reads agree, but the image shows a stuck line: the second read does "
                  "not vouch for it. Nothing was saved.")));
    bool named = false;
    for (const QString& event : trace.events())
        named = named || (event.contains("Suspect: contact ") && event.contains("(D11, even byte"));
    QVERIFY(named);
    QVERIFY(!trace.events().contains(log_event("Save file success." + path)));
    QCOMPARE(file_contents(path), QByteArray("an earlier good image"));
    QCOMPARE(entries(folder.path()), QStringList{"game.md"});
}

void DumpJobsTest::cancel_data() {
    QTest::addColumn<sim::Console>("console");
    QTest::addColumn<int>("rom_size");
    QTest::newRow("md, 5 MiB") << sim::Console::MD << 5242880;
    QTest::newRow("sms, paged") << sim::Console::SMS << 1048576;
    QTest::newRow("sms, fixed windows") << sim::Console::SMS << 49152;
}

// Cancel pressed during the run stops it after the piece or bank being read; the file
// that was at the path stays as it was.
void DumpJobsTest::cancel() {
    QFETCH(sim::Console, console);
    QFETCH(int, rom_size);
    JobRig rig(console, cartridge(console, rom_size));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath("game.rom");
    write_file(path, "an earlier good image");
    SignalTrace trace;
    QThread* job = dump_job(rig.tab(), console, trace, path, rom_size);
    cancel_on_first_progress(job, &trace);

    QVERIFY(run_to_end(job));

    const QStringList progress =
        console == sim::Console::MD ? md_progress(rom_size) : sms_progress(rom_size);
    QCOMPARE(trace.events(), first(progress, 2) + failed("Dump canceled."));
    QCOMPARE(rig.dumper()->rom_reads(), std::size_t{1});
    QCOMPARE(file_contents(path), QByteArray("an earlier good image"));
    QCOMPARE(entries(folder.path()), QStringList{"game.rom"});
}

void DumpJobsTest::cancel_before_a_run_is_forgotten() {
    const Rom rom = md_cartridge(2 * kPiece, kUnknownKey);
    JobRig rig(sim::Console::MD, rom);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath("game.md");
    rig.tab().md_dump_job->canceled();
    rig.tab().md_dump_job->canceled();
    SignalTrace trace;

    QVERIFY(run_to_end(dump_job(rig.tab(), sim::Console::MD, trace, path, 2 * kPiece)));

    QCOMPARE(trace.events(), read_twice(md_progress(2 * kPiece)) + saved(path, rom));
    QCOMPARE(file_contents(path), bytes_of(rom));
}

// Closing the window cancels the jobs and waits for them: the dump ends after the piece
// it is reading and saves nothing.
void DumpJobsTest::closing_the_tab_stops_a_dump() {
    JobRig rig(sim::Console::MD, md_cartridge(5242880, kUnknownKey));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    mdThreadDump* job = rig.tab().md_dump_job;
    SignalTrace trace;
    dump_job(rig.tab(), sim::Console::MD, trace, folder.filePath("game.md"), 5242880);
    // Hold the run at its first progress report until the tab has pressed Cancel.
    std::atomic<bool> held{false};
    QObject::connect(
        job, &mdThreadDump::set_progress, &trace,
        [job, &held](int ile) {
            if (ile != 1 || held.exchange(true))
                return;
            QDeadlineTimer give_up(30000);
            while (!job->cancel_flag && !give_up.hasExpired())
                QThread::msleep(1);
        },
        Qt::DirectConnection);
    // The tab deletes its jobs as it closes: the run records its end as it ends.
    std::atomic<bool> finished{false};
    QObject::connect(job, &QThread::finished, [&finished] { finished = true; });
    job->start();
    QTRY_VERIFY_WITH_TIMEOUT(held, 30000);

    rig.close_tab();

    QVERIFY(finished);
    QCOMPARE(trace.events(), first(md_progress(5242880), 2) + failed("Dump canceled."));
    QCOMPARE(rig.dumper()->rom_reads(), std::size_t{1});
    QVERIFY(entries(folder.path()).isEmpty());
}

// The tab may close before the run has even begun, while its start still clears
// cancel_flag: the dump must stop all the same.
void DumpJobsTest::closing_the_tab_as_a_dump_starts_saves_nothing() {
    JobRig rig(sim::Console::MD, md_cartridge(5242880, kUnknownKey));
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    mdThreadDump* job = rig.tab().md_dump_job;
    SignalTrace trace;
    dump_job(rig.tab(), sim::Console::MD, trace, folder.filePath("game.md"), 5242880);
    // The device is held until the tab is waiting for the job, so the run cannot reach
    // its first read before the tab closes, whatever the thread's timing.
    std::atomic<bool> device_held{false};
    std::thread holder([&device_held, job] {
        std::lock_guard<std::mutex> device(kestrel::device_lock());
        device_held = true;
        QDeadlineTimer give_up(30000);
        while (!job->isInterruptionRequested() && !give_up.hasExpired())
            QThread::msleep(1);
    });
    while (!device_held)
        QThread::msleep(1);
    std::atomic<bool> finished{false};
    QObject::connect(job, &QThread::finished, [&finished] { finished = true; });
    job->start();

    rig.close_tab();
    holder.join();

    QVERIFY(finished);
    QCOMPARE(trace.events(), first(md_progress(5242880), 2) + failed("Dump canceled."));
    QVERIFY(entries(folder.path()).isEmpty());
}

QTEST_MAIN(DumpJobsTest)
#include "dump_jobs_test.moc"
