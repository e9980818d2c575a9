// The identify jobs against the simulated dumper: the lines they print, the signals they
// do not emit, the ROM SIZE they preset, and the paging reset of the SMS job.

#include <QComboBox>
#include <QTextCodec>
#include <QtTest>

#include "catalog/sms_catalog.h"
#include "jobs/md_thread_dump.h"
#include "jobs/md_thread_info.h"
#include "jobs/sms_thread_dump.h"
#include "jobs/sms_thread_info.h"
#include "tests/cartridge/header_fixtures.h"
#include "tests/jobs/job_rig.h"
#include "tests/support/cartridge_builder.h"
#include "ui/console_type.h"
#include "ui/settings.h"

using namespace kestrel;
using namespace kestrel::test;

namespace {

// Being absent from the catalogue, this key sends an identify run down its miss path, which the
// tests use to reach the miss lines and the look for a cartridge header.
constexpr std::uint32_t kUnknownKey = 0;  // carried by no catalogue entry
// The third entry is the blank line that closes the block. The hint test inserts at index 2 to
// land just before it, so the order and count here matter.
const QStringList kMissLines = {QStringLiteral("Can not auto detect cartridge information"),
                                QStringLiteral("Please set ROM SIZE by yourself to dump the ROM"),
                                QStringLiteral("\r\n")};

// The expected command carries twice the SMS address: a write to 0xFFFF shows up in the dumper's
// log as 0x1FFFE, and one to 0xFFFD as 0x1FFFA.
sim::SimCommand paging_write(std::uint32_t address, std::uint16_t value) {
    return sim::SimCommand{0x0613, 2 * address, value};
}

// The tests compare the whole command log with this list, so order and repetition count: 0xFFFF is
// written twice, and dropping one of the two would fail each SMS identify row.
const std::vector<sim::SimCommand> kPagingReset = {paging_write(0xFFFD, 0), paging_write(0xFFFE, 0),
                                                   paging_write(0xFFFF, 0),
                                                   paging_write(0xFFFF, 0)};

// Kept as plain values so that a data table can name a job before any rig exists; run_tab_job
// turns the value into one of the tab's four job objects.
enum class JobKind { MdInfo, MdDump, SmsInfo, SmsDump };

// Starts one of the tab's jobs as the tab would, tracing its signals; a dump job writes
// to dump_path.
bool run_tab_job(TabGui& tab, JobKind kind, SignalTrace& trace, const QString& dump_path = {}) {
    // Each case attaches the trace before it starts the job, because a connection made later would
    // miss the first signals. The identify jobs need their owner set to the tab, while the dump
    // jobs need a file name and a size instead.
    switch (kind) {
        case JobKind::MdInfo:
            trace.watch(tab.md_info_job);
            tab.md_info_job->owner = &tab;
            return run_to_end(tab.md_info_job);
        case JobKind::SmsInfo:
            trace.watch(tab.sms_info_job);
            tab.sms_info_job->owner = &tab;
            return run_to_end(tab.sms_info_job);
        case JobKind::MdDump:
            trace.watch(tab.md_dump_job);
            tab.md_dump_job->file_name = dump_path;
            // Only the run without a device reaches the two dump cases, so this size and the SMS
            // one of 65536 never decide how much is read.
            tab.md_dump_job->rom_size = 131072;
            return run_to_end(tab.md_dump_job);
        case JobKind::SmsDump:
            trace.watch(tab.sms_dump_job);
            tab.sms_dump_job->file_name = dump_path;
            tab.sms_dump_job->rom_size = 65536;
            return run_to_end(tab.sms_dump_job);
    }
    // Reached only by a value outside the four enumerators. It returns false, so the QVERIFY
    // around the call fails instead of comparing an empty trace.
    return false;
}

}  // namespace

// addColumn and QFETCH carry values through QVariant, which needs each custom type declared as a
// metatype. The macro specialises a Qt template and so must stand at global scope, after the
// unnamed namespace has closed.
Q_DECLARE_METATYPE(JobKind)

Q_DECLARE_METATYPE(std::vector<std::uint8_t>)
Q_DECLARE_METATYPE(sim::Console)

class IdentifyJobsTest : public QObject {
    Q_OBJECT
  private slots:
    // Qt Test runs this slot once before the tests. It pairs a test with the slot of the same name
    // plus _data and runs the test once for each row, so the names must stay in step.
    void initTestCase();
    void no_device_data();
    void no_device();
    void device_header_data();
    void device_header();
    void md_identify_data();
    void md_identify();
    void md_identify_of_an_sms_cartridge_hints_at_sms();
    void sms_identify_data();
    void sms_identify();
    void sms_identify_finds_bank_zero_after_a_dump_paged_away();
    void identify_by_header_data();
    void identify_by_header();
};

// The codec set here is process-wide and stays in force for all the tests below, including the
// rows whose titles lie outside ISO-8859-1.
void IdentifyJobsTest::initTestCase() {
    // A local codec that is not GBK: catalogue texts must read right all the same.
    QTextCodec::setCodecForLocale(QTextCodec::codecForName("ISO-8859-1"));
}

void IdentifyJobsTest::no_device_data() {
    QTest::addColumn<JobKind>("kind");
    QTest::addColumn<QStringList>("expected");
    const QStringList absent = {log_event("Can not open dump device.")};
    // A dump job closes its run with a progress and an error signal even when it fails at once,
    // whereas an identify job emits nothing but log lines. The code 0 marks the failure.
    const QStringList dump_absent = absent + QStringList{progress_event(1, 1), error_event(0)};
    QTest::newRow("md identify") << JobKind::MdInfo << absent;
    QTest::newRow("sms identify") << JobKind::SmsInfo << absent;
    QTest::newRow("md dump") << JobKind::MdDump << dump_absent;
    QTest::newRow("sms dump") << JobKind::SmsDump << dump_absent;
}

void IdentifyJobsTest::no_device() {
    QFETCH(JobKind, kind);
    QFETCH(QStringList, expected);
    JobRig rig;
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Taken before the run, since a job that finds no device must leave the user's ROM SIZE as it
    // was.
    const int rom_size_before = rig.tab().settings->rom_size;
    SignalTrace trace;

    // The path is passed for all four kinds, but only the dump kinds store it.
    QVERIFY(run_tab_job(rig.tab(), kind, trace, folder.filePath("never-written.rom")));

    QCOMPARE(trace.events(), expected);
    QCOMPARE(rig.tab().settings->rom_size, rom_size_before);
    // Checks more than the one file name: a dump that fails to open the device must not leave even
    // an empty or temporary file behind.
    QVERIFY(QDir(folder.path()).isEmpty());
}

void IdentifyJobsTest::device_header_data() {
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<QByteArray>("firmware");
    QTest::addColumn<QString>("label_line");
    QTest::addColumn<QString>("firmware_line");
    QTest::newRow("plain") << QByteArray("KESTREL") << QByteArray("KDRV 2.10")
                           << "Driver label: KESTREL"
                           << "Device firmware: KDRV 2.10";
    // The two bytes C3 89 are one UTF-8 letter. Read through the ISO-8859-1 locale codec set in
    // initTestCase they would come out as two characters, so this row shows that the label is
    // decoded as UTF-8.
    QTest::newRow("utf-8 label") << QByteArray("CARTOUCHE \xc3\x89T\xc3\x89") << QByteArray("KDRV")
                                 << QString::fromUtf8("Driver label: CARTOUCHE ÉTÉ")
                                 << "Device firmware: KDRV";
    // The angle brackets and the ampersand must reach the log signal unescaped and uninterpreted.
    QTest::newRow("markup kept as text")
        << QByteArray("<b>X</b>") << QByteArray("a&b") << "Driver label: <b>X</b>"
        << "Device firmware: a&b";
    // With all 16 bytes in use no terminating zero remains, so the reader must stop at the field's
    // length. The empty label also shows that its line is still printed, ending in the space after
    // the colon.
    QTest::newRow("firmware fills all 16 bytes")
        << QByteArray("") << QByteArray("0123456789ABCDEF") << "Driver label: "
        << "Device firmware: 0123456789ABCDEF";
    // The explicit length 7 is needed because QByteArray would otherwise stop at the embedded zero
    // and drop the bytes after it. The text must end at that zero, leaving V1.
    QTest::newRow("firmware ends at its first zero")
        << QByteArray("K") << QByteArray("V1\0junk", 7) << "Driver label: K"
        << "Device firmware: V1";
}

void IdentifyJobsTest::device_header() {
    QFETCH(QByteArray, label);
    QFETCH(QByteArray, firmware);
    QFETCH(QString, label_line);
    QFETCH(QString, firmware_line);
    // The zero fill pads short ids, so KDRV is followed by twelve zero bytes. A row must not give
    // more than 16 bytes, since the copy below does not check the length.
    std::array<std::uint8_t, 16> firmware_id{};
    std::copy(firmware.begin(), firmware.end(), firmware_id.begin());
    // The unknown key keeps the part after the device header fixed: whatever label and firmware a
    // row brings, the miss lines follow.
    JobRig rig(sim::Console::MD, md_cartridge(131072, kUnknownKey), label.toStdString(),
               firmware_id);
    SignalTrace trace;

    QVERIFY(run_tab_job(rig.tab(), JobKind::MdInfo, trace));

    const QStringList expected = log_events(
        QStringList{"--Device information--", label_line, firmware_line, "\r\n"} + kMissLines);
    QCOMPARE(trace.events(), expected);
}

void IdentifyJobsTest::md_identify_data() {
    QTest::addColumn<quint32>("key");
    QTest::addColumn<int>("preset_before");  // ROM SIZE chosen before the run
    QTest::addColumn<QStringList>("lines");  // after the device header
    QTest::addColumn<QString>("rom_text");   // ROM SIZE shown after the run
    QTest::addColumn<int>("rom_size");

    // Starts from 128 KiB, so ending at 524288 (512 * 1024) shows that the run changed ROM SIZE.
    // The title mixes Chinese and Latin text, which the locale codec alone could not decode.
    QTest::newRow("first entry, GBK alternative title")
        << 0xac8c113eu << 131072
        << QStringList{"--MD/GENS Cartridge information--",
                       "Title: James Bond 007 - The Duel (Jpn)",
                       "Year: 1993",
                       "Publisher: Tengen",
                       QString::fromUtf8(
                           "Alt Title: 007 死闘 JAMES BOND THE DUEL ~ 007 Shitou - The Duel (Box)"),
                       "Size: 512KB"}
        << "512 Kbytes" << 524288;
    // These traditional characters exist in GBK but not all of them in the smaller GB2312, so
    // decoding with the narrower codec would spoil the line.
    QTest::newRow("GBK traditional characters")
        << 0x9f3374b7u << 131072
        << QStringList{"--MD/GENS Cartridge information--",
                       "Title: Shi Liu Zhang Ma Jiang (Chi)",
                       "Year: 199?",
                       "Publisher: City Man",
                       QString::fromUtf8("Alt Title: 十六張麻將"),
                       "Size: 1024KB"}
        << "1024 Kbytes" << 1048576;
    // With no 97 KB entry to select, the run must keep the earlier choice. The row starts from
    // 2097152 and expects exactly that back, while the log still prints the catalogue's size.
    QTest::newRow("size the list lacks, empty alternative title")
        << 0x0647afcdu << 2097152
        << QStringList{"--MD/GENS Cartridge information--",
                       "Title: Frog Dude (Prototype)",
                       "Year: 1993",
                       "Publisher: Twilight",
                       "Alt Title: ",
                       "Size: 97KB"}
        << "2048 Kbytes" << 2097152;
    // The catalogue's 8192KB is printed but cannot be selected, so the 384 Kbytes chosen
    // beforehand stay.
    QTest::newRow("8 MiB cartridge")
        << 0xc83fb73fu << 393216
        << QStringList{"--MD/GENS Cartridge information--",
                       "Title: Pier Solar and the Great Architects (World, Rev. C)",
                       "Year: 2010",
                       "Publisher: WaterMelon",
                       "Alt Title: ",
                       "Size: 8192KB"}
        << "384 Kbytes" << 393216;
    // Where several entries carry one key, the lookup must settle on the earliest, so the order of
    // the catalogue is part of the result.
    QTest::newRow("shared key goes to the first entry")
        << 0x9fd07b6au << 131072
        << QStringList{"--MD/GENS Cartridge information--",
                       "Title: Sonic & Knuckles (World)",
                       "Year: 19??",
                       "Publisher: ????",
                       "Alt Title: ????",
                       "Size: 2048KB"}
        << "2048 Kbytes" << 2097152;
    // Guards the far end of the search, where a loop that stops one entry early would report a
    // miss. ROM SIZE also moves down here, from 512 to 128 KiB.
    QTest::newRow("last entry") << 0xf0b1a030u << 524288
                                << QStringList{"--MD/GENS Cartridge information--",
                                               "Title: [BIOS] X'Eye (USA) (v2.00)",
                                               "Year: 19??",
                                               "Publisher: ????",
                                               "Alt Title: ????",
                                               "Size: 128KB"}
                                << "128 Kbytes" << 131072;
    // A miss leaves ROM SIZE alone: 655360 is 640 * 1024 before and after the run.
    QTest::newRow("miss") << kUnknownKey << 655360 << kMissLines << "640 Kbytes" << 655360;
}

void IdentifyJobsTest::md_identify() {
    QFETCH(quint32, key);
    QFETCH(int, preset_before);
    QFETCH(QStringList, lines);
    QFETCH(QString, rom_text);
    QFETCH(int, rom_size);
    // The image is 512 KiB in all rows, whatever size the row expects, so the printed size and the
    // preset must come from the catalogue entry and not from the cartridge's length.
    JobRig rig(sim::Console::MD, md_cartridge(524288, key));
    Settings& panel = *rig.tab().settings;
    panel.select_rom_size(preset_before);
    // Confirms that the list really holds the starting size. Otherwise a row that expects the size
    // to be kept would be testing some other value.
    QCOMPARE(panel.rom_size, preset_before);
    SignalTrace trace;

    QVERIFY(run_tab_job(rig.tab(), JobKind::MdInfo, trace));

    // Comparing the full trace also proves that the identify job emitted no progress and no error
    // signal, as either would add an event.
    QCOMPARE(trace.events(), log_events(device_header_lines() + lines));
    // The text shown and the stored number are checked apart, since the panel could update one
    // without the other.
    QCOMPARE(panel.rom_combo->currentText(), rom_text);
    QCOMPARE(panel.rom_size, rom_size);
    QVERIFY(rig.dumper()->commands().empty());  // the MD job sends no command
}

// The miss lines, and before their blank line the hint to choose SMS.
void IdentifyJobsTest::md_identify_of_an_sms_cartridge_hints_at_sms() {
    std::vector<std::uint8_t> rom = sms_cartridge(131072, kUnknownKey);
    const std::string signature = "TMR SEGA";
    // Puts the eight signature bytes at 0x7FF0 to 0x7FF7, near the end of the first 32 KiB. The
    // key stays unknown, so the hint comes together with a miss.
    std::copy(signature.begin(), signature.end(), rom.begin() + 0x7FF0);
    JobRig rig(sim::Console::SMS, rom);
    SignalTrace trace;

    QVERIFY(run_tab_job(rig.tab(), JobKind::MdInfo, trace));

    QStringList lines = kMissLines;
    // Index 2 lies between the two miss sentences and the closing blank line.
    lines.insert(2, "This looks like a Master System cartridge: press SMS, then Info again.");
    QCOMPARE(trace.events(), log_events(device_header_lines() + lines));
}

void IdentifyJobsTest::sms_identify_data() {
    QTest::addColumn<int>("image_size");
    QTest::addColumn<quint32>("key");
    QTest::addColumn<int>("preset_before");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<QString>("rom_text");
    QTest::addColumn<int>("rom_size");

    // The smallest paged-size question does not arise here: 49152 bytes is 48 * 1024, and the
    // earlier choice of 256 KiB must give way to it.
    QTest::newRow("shared key goes to the first entry")
        << 49152 << 0xc4507250u << 262144
        << QStringList{"Find game: Teddy Boy Blues (Japan) (Proto) (Ep-MyCard)",
                       "Please set ROM SIZE to 48 Kbytes to dump ROM."}
        << "48 Kbytes" << 49152;
    QTest::newRow("8 KiB, mirrored across the window")
        << 8192 << 0x0072ed54u << 262144
        << QStringList{"Find game: [BIOS] Sega Master System (USA, Europe) (v1.3)",
                       "Please set ROM SIZE to 8 Kbytes to dump ROM."}
        << "8 Kbytes" << 8192;
    QTest::newRow("first entry, paged")
        << 262144 << 0x31fe5dbbu << 131072
        << QStringList{"Find game: 20 em 1 (Brazil)",
                       "Please set ROM SIZE to 256 Kbytes to dump ROM."}
        << "256 Kbytes" << 262144;
    // Here 819200 is 800 * 1024, a size that is not a power of two yet has its own entry in the
    // list.
    QTest::newRow("800 KiB") << 819200 << 0x5efbd822u << 262144
                             << QStringList{"Find game: Street Fighter II' (Brazil)",
                                            "Please set ROM SIZE to 800 Kbytes to dump ROM."}
                             << "800 Kbytes" << 819200;
    QTest::newRow("last entry") << 262144 << 0x4a22a9c5u << 8192
                                << QStringList{"Find game: [BIOS] Sonic The Hedgehog (Europe)",
                                               "Please set ROM SIZE to 256 Kbytes to dump ROM."}
                                << "256 Kbytes" << 262144;
    // The image is 128 KiB while 432 Kbytes were chosen beforehand. Keeping 442368 shows that a
    // miss without a header does not preset the cartridge's real length.
    QTest::newRow("miss") << 131072 << kUnknownKey << 442368 << kMissLines << "432 Kbytes"
                          << 442368;
}

void IdentifyJobsTest::sms_identify() {
    QFETCH(int, image_size);
    QFETCH(quint32, key);
    QFETCH(int, preset_before);
    QFETCH(QStringList, lines);
    QFETCH(QString, rom_text);
    QFETCH(int, rom_size);
    // Only the miss row reaches the lookup; there it confirms that the catalogue still has no
    // entry for the key, without which the row would prove nothing.
    QVERIFY(key != kUnknownKey || !sms_catalog_lookup(kUnknownKey));
    JobRig rig(sim::Console::SMS, sms_cartridge(image_size, key));
    // The tab has its own console value, distinct from the simulator's sim::Console::SMS, so the
    // cartridge and the tab must each be set to SMS.
    rig.tab().select_console(kestrel::SMS);
    Settings& panel = *rig.tab().settings;
    panel.select_rom_size(preset_before);
    QCOMPARE(panel.rom_size, preset_before);
    SignalTrace trace;

    QVERIFY(run_tab_job(rig.tab(), JobKind::SmsInfo, trace));

    QCOMPARE(trace.events(), log_events(device_header_lines() + lines));
    QCOMPARE(panel.rom_combo->currentText(), rom_text);
    QCOMPARE(panel.rom_size, rom_size);
    // A cartridge the catalogue does not know is looked at once more, for its header: bank 1
    // paged in to show its first 32 KiB, then the reset's bank 0 again.
    std::vector<sim::SimCommand> commands = kPagingReset;
    // A known key therefore expects the four reset writes alone, and the miss row expects six
    // commands.
    if (key == kUnknownKey)
        commands.insert(commands.end(), {paging_write(0xFFFF, 1), paging_write(0xFFFF, 0)});
    QCOMPARE(rig.dumper()->commands(), commands);
}

// A dump leaves the last bank paged in; the paging reset of the next identify run must
// bring bank 0 back into the key window, or a known cartridge would read as unknown.
void IdentifyJobsTest::sms_identify_finds_bank_zero_after_a_dump_paged_away() {
    // The key is that of the catalogue's first entry, used in the paged row above, so a correct
    // run must print that title.
    JobRig rig(sim::Console::SMS, sms_cartridge(262144, 0x31fe5dbb));
    rig.tab().select_console(kestrel::SMS);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // Set up by hand because run_tab_job would dump only 65536 bytes and stop long before the last
    // bank.
    smsThreadDump& dump = *rig.tab().sms_dump_job;
    dump.file_name = folder.filePath("first.sms");
    dump.rom_size = 262144;
    QVERIFY(run_to_end(&dump));
    // Proves the starting condition: 262144 bytes are 16 banks of 16 KiB, numbered 0 to 15, so
    // bank 15 is still paged in when the identify run begins.
    QCOMPARE(rig.dumper()->commands().back(), paging_write(0xFFFF, 15));
    // Created after the dump, so that the dump's own events stay out of the comparison.
    SignalTrace trace;

    QVERIFY(run_tab_job(rig.tab(), JobKind::SmsInfo, trace));

    QCOMPARE(trace.events(),
             log_events(device_header_lines() +
                        QStringList{"Find game: 20 em 1 (Brazil)",
                                    "Please set ROM SIZE to 256 Kbytes to dump ROM."}));
}

// A cartridge the catalogue does not know is known by its header: its lines, and ROM SIZE
// set to the size found, or which size to dump when the list has no entry of it.
void IdentifyJobsTest::identify_by_header_data() {
    QTest::addColumn<sim::Console>("console");
    QTest::addColumn<std::vector<std::uint8_t>>("rom");
    QTest::addColumn<QStringList>("lines");
    QTest::addColumn<int>("rom_size");
    // Both MD rows expect the same header lines, and only the lines about the ROM's size differ.
    const QStringList md_lines = {"--Cartridge header--",
                                  "Title: KESTREL TEST CARTRIDGE",
                                  "Serial: GM 00000001-00",
                                  "Region: Japan, Americas, Europe",
                                  "Year: 1994",
                                  "Save memory: none",
                                  "The header declares no save memory."};
    QTest::newRow("MD 512 KiB") << sim::Console::MD << kestrel::test::md_image(524288)
                                << md_lines +
                                       QStringList{
                                           "ROM size: 512 KB, from the header, "
                                           "confirmed on the bus"}
                                << 524288;
    // The header's 8388608 bytes are 8192 KB, but the preset stops at 4194304, the 4 MiB a dump
    // can read, and the log must say that the image will be incomplete.
    QTest::newRow("MD 8 MiB, not in the list")
        << sim::Console::MD << kestrel::test::md_image(8388608)
        << md_lines +
               QStringList{
                   "The header declares a ROM of 8192 KB: past 4 MiB a cartridge pages "
                   "its banks through 0xA130F3-0xA130FF, which the dumper is not known "
                   "to reach. A dump reads the first 4 MiB alone, an incomplete image.",
                   "ROM size: 4096 KB, the first 4 MiB, all the dumper reaches"}
        << 4194304;
    // The header is expected to read as 128 KB while the image holds 262144 bytes, or 256 KB. The
    // probed size wins over the header's, both in the log and in the preset.
    QTest::newRow("SMS header smaller than the chip")
        << sim::Console::SMS << kestrel::test::sms_image(262144, 0x7FF0, 0xF)
        << QStringList{"--Cartridge header--", "Product code: 27026, version 1",
                       "Region: SMS Export", "Size in the header: 128 KB",
                       "ROM size: 256 KB, from the paging probe, though the header says otherwise"}
        << 262144;
}

void IdentifyJobsTest::identify_by_header() {
    QFETCH(sim::Console, console);
    QFETCH(std::vector<std::uint8_t>, rom);
    QFETCH(QStringList, lines);
    QFETCH(int, rom_size);
    JobRig rig(console, rom);
    if (console == sim::Console::SMS)
        rig.tab().select_console(kestrel::SMS);
    Settings& panel = *rig.tab().settings;
    // Differs from the size expected in each row, so a run that presets nothing cannot pass.
    panel.select_rom_size(131072);
    SignalTrace trace;

    QVERIFY(run_tab_job(rig.tab(), console == sim::Console::MD ? JobKind::MdInfo : JobKind::SmsInfo,
                        trace));

    QCOMPARE(trace.events(), log_events(device_header_lines() + lines));
    // Keeps the event loop turning until the value matches or the wait runs out, so a preset that
    // reaches the panel through the loop after the run has ended still counts.
    QTRY_COMPARE(panel.rom_size, rom_size);
}

// Supplies a main with the application object that the tab's widgets need. The generated moc file
// is included below because the Q_OBJECT class is defined in this source file.
QTEST_MAIN(IdentifyJobsTest)
#include "identify_jobs_test.moc"
