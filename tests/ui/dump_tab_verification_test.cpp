// The dump tab's side of verified dumps, with the real tab and jobs against the simulated
// dumper: the DATs of the data folder and the second-read choice reach the dump, the DATs
// do not change under a running dump, and the name and folder the Dump dialog proposes.

#include <zlib.h>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "catalog/md_catalog.h"
#include "catalog/sms_catalog.h"
#include "jobs/md_thread_dump.h"
#include "jobs/md_thread_info.h"
#include "jobs/sms_thread_info.h"
#include "tests/cartridge/header_fixtures.h"
#include "tests/support/cartridge_builder.h"
#include "tests/support/no_intro_md_serials.h"
#include "tests/ui/image_hash_lines.h"
#include "tests/ui/log_view.h"
#include "tests/ui/save_dialog.h"
#include "tests/ui/sim_device.h"
#include "tests/ui/tab_clicks.h"
#include "tests/ui/window_home.h"
#include "ui/console.h"
#include "ui/console_type.h"
#include "ui/dump_file_name.h"
#include "ui/dump_verification.h"
#include "ui/settings.h"
#include "ui/tab_gui.h"

using kestrel::uitest::log_lines;
using kestrel::uitest::one_game_dat;
using kestrel::uitest::press_dump;
using kestrel::uitest::SaveDialogSeen;
using kestrel::uitest::show_tab;
using kestrel::uitest::SimDevice;
using kestrel::uitest::WindowHome;
using Bytes = std::vector<std::uint8_t>;

Q_DECLARE_METATYPE(kestrel::SecondRead)
Q_DECLARE_METATYPE(kestrel::sim::Console)
Q_DECLARE_METATYPE(Bytes)

namespace {

constexpr int kJobTimeoutMs = 30000;
constexpr int kPiece = 128 * 1024;  // an MD dump reads the cartridge in pieces of this size
constexpr int kRomSize = 2 * kPiece;

constexpr char kReadTwice[] = "Nothing vouches for this dump: reading the cartridge a second time.";
constexpr char kNoHeader[] = "Internal checksum: no header to check.";

std::uint32_t crc_of(const Bytes& bytes) {
    return static_cast<std::uint32_t>(crc32(0L, bytes.data(), static_cast<uInt>(bytes.size())));
}

// Info on the active console, to its end and the title it handed over.
void run_info(TabGui& tab) {
    QThread* job = tab.console_type == kestrel::MD ? static_cast<QThread*>(tab.md_info_job)
                                                   : static_cast<QThread*>(tab.sms_info_job);
    QSignalSpy finished(job, &QThread::finished);
    QTest::mouseClick(tab.buttons[0], Qt::LeftButton);
    QVERIFY(finished.wait(kJobTimeoutMs) || finished.count() == 1);
    QCoreApplication::processEvents();
}

// The dump's lines from the path on, up to the result.
QStringList dump_lines(const TabGui& tab, const QString& path) {
    const QStringList lines = log_lines(tab.console);
    const int from = lines.lastIndexOf(path) + 1;
    QStringList result;
    for (int i = from; i < lines.size(); ++i) {
        result << lines[i];
        if (lines[i].startsWith(QLatin1Char('>')))
            break;
    }
    return result;
}

}  // namespace

class DumpTabVerificationTest : public QObject {
    Q_OBJECT

  private slots:
    void dump_is_verified_data();
    void dump_is_verified();
    void dats_do_not_change_under_a_running_dump();
    void dialog_proposes_the_learned_title_data();
    void dialog_proposes_the_learned_title();
    void title_is_proposed_only_for_its_console();
    void dialog_opens_in_the_folder_of_the_last_dump();
    void info_names_the_game_by_its_serial_data();
    void info_names_the_game_by_its_serial();
    void a_dump_that_is_not_the_serials_game_says_so();
};

// What the DAT in the data folder lists and the second-read choice decide: the verified
// line, what vouched, and whether the cartridge was read once or twice.
void DumpTabVerificationTest::dump_is_verified_data() {
    QTest::addColumn<bool>("listed");   // the DAT lists the image's size and CRC-32
    QTest::addColumn<int>("dat_size");  // the size the DAT gives
    QTest::addColumn<kestrel::SecondRead>("second_read");
    QTest::addColumn<QStringList>("checks");  // the lines between the CRC and the result
    QTest::addColumn<int>("passes");

    const QString verified = QStringLiteral("Verified: Game A (Test DAT 2024.1, CRC-32)");
    const QString by_dat = QStringLiteral("Vouched for by a DAT of known-good dumps.");
    using kestrel::SecondRead;
    QTest::newRow("listed: read once") << true << kRomSize << SecondRead::WhenUnverified
                                       << QStringList{kNoHeader, verified, by_dat} << 1;
    QTest::newRow("listed, always read twice")
        << true << kRomSize << SecondRead::Always << QStringList{kNoHeader, verified, by_dat} << 2;
    QTest::newRow("not listed: read twice")
        << false << kRomSize << SecondRead::WhenUnverified
        << QStringList{kNoHeader,
                       "The cartridge reads the same twice, but no source knows this dump."}
        << 2;
    QTest::newRow("not listed, second read off: read once")
        << false << kRomSize << SecondRead::Never
        << QStringList{kNoHeader,
                       "Nothing vouches for this dump, and the second read is switched off."}
        << 1;
    QTest::newRow("listed CRC with another size is no match")
        << true << kRomSize / 2 << SecondRead::WhenUnverified
        << QStringList{kNoHeader,
                       "The cartridge reads the same twice, but no source knows this dump."}
        << 2;
}

void DumpTabVerificationTest::dump_is_verified() {
    QFETCH(bool, listed);
    QFETCH(int, dat_size);
    QFETCH(kestrel::SecondRead, second_read);
    QFETCH(QStringList, checks);
    QFETCH(int, passes);

    const Bytes rom = kestrel::uitest::patterned_rom(kRomSize);
    WindowHome home;
    home.write_dat("test.xml", one_game_dat("Test DAT", "2024.1", "Game A", "a.md", dat_size,
                                            listed ? crc_of(rom) : crc_of(rom) ^ 1));
    SimDevice device(kestrel::sim::Console::MD, rom);
    QTemporaryDir out;
    const QString path = QDir(out.path()).filePath(QStringLiteral("verified.md"));

    TabGui tab;
    show_tab(tab);
    tab.verification->set_second_read(second_read);
    tab.settings->select_rom_size(kRomSize);
    const std::size_t reads_before = device.dumper.rom_reads();
    QVERIFY(press_dump(tab, path).seen);
    QTRY_VERIFY_WITH_TIMEOUT(!tab.cancel_button->isEnabled(), kJobTimeoutMs);

    QStringList expected;
    if (passes == 2)
        expected << kReadTwice;
    expected << "Save file success." + path << kestrel::uitest::image_hash_lines(rom) << checks
             << ">Success!";
    QCOMPARE(dump_lines(tab, path), expected);
    QCOMPARE(device.dumper.rom_reads() - reads_before, std::size_t(passes * kRomSize / kPiece));
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QCOMPARE(file.size(), qint64(kRomSize));
}

// A DAT added while a dump runs loads only once the dump's thread has finished; the
// dump itself goes on with the DATs it started with.
void DumpTabVerificationTest::dats_do_not_change_under_a_running_dump() {
    const Bytes rom = kestrel::uitest::patterned_rom(kRomSize);
    WindowHome home;
    const QString dat = home.write_other_file(
        "late.xml", one_game_dat("Late", "1", "Game L", "l.md", kRomSize, crc_of(rom)));
    SimDevice device(kestrel::sim::Console::MD, rom);
    QTemporaryDir out;
    const QString path = QDir(out.path()).filePath(QStringLiteral("held.md"));

    TabGui tab;
    show_tab(tab);
    tab.settings->select_rom_size(kRomSize);
    QSignalSpy finished(tab.md_dump_job, &QThread::finished);
    device.gate.close_gate();
    QVERIFY(press_dump(tab, path).seen);
    QTRY_VERIFY_WITH_TIMEOUT(device.gate.held_reads() > 0, kJobTimeoutMs);

    tab.verification->add_files({dat});
    QVERIFY(tab.verification->reload_waiting());
    QVERIFY(tab.verification->library().dats().empty());
    device.gate.open_gate();

    QVERIFY(finished.wait(kJobTimeoutMs) || finished.count() == 1);
    QTRY_VERIFY_WITH_TIMEOUT(!tab.verification->reload_waiting(), kJobTimeoutMs);
    QCOMPARE(tab.verification->library().dats().size(), std::size_t(1));
    QVERIFY(!log_lines(tab.console).contains(QStringLiteral("Verified: Game L (Late 1)")));
    QVERIFY(log_lines(tab.console).contains(QStringLiteral(">Success!")));
}

// What an Info learned names the file Dump proposes, cleaned, with the console's extension.
void DumpTabVerificationTest::dialog_proposes_the_learned_title_data() {
    QTest::addColumn<kestrel::sim::Console>("cartridge");
    QTest::addColumn<Bytes>("rom");
    QTest::addColumn<QString>("name");

    const auto md = kestrel::sim::Console::MD;
    const kestrel::MdCatalogEntry& md_entry = kestrel::md_catalog[0];
    QTest::newRow("md catalogue title")
        << md << kestrel::test::md_cartridge(md_entry.size, md_entry.key_crc)
        << "James Bond 007 - The Duel (Jpn).md";

    QTest::newRow("md header title")
        << md << kestrel::test::md_image(kRomSize) << "KESTREL TEST CARTRIDGE.md";
    Bytes refused = kestrel::test::md_image(kRomSize);
    kestrel::test::put_text(refused, 0x150, "KESTREL: TEST/CART?..", 48);
    QTest::newRow("md header title with refused characters")
        << md << refused << "KESTREL TEST CART.md";
    Bytes domestic_only = kestrel::test::md_image(kRomSize);
    kestrel::test::put_text(domestic_only, 0x150, "", 48);
    kestrel::test::put_text(domestic_only, 0x120, "DOMESTIC NAME", 48);
    QTest::newRow("md header without overseas title") << md << domestic_only << "DOMESTIC NAME.md";

    const kestrel::SmsCatalogEntry& sms_entry = kestrel::sms_catalog[0];
    QTest::newRow("sms catalogue name")
        << kestrel::sim::Console::SMS
        << kestrel::test::sms_cartridge(sms_entry.size, sms_entry.key_crc)
        << "20 em 1 (Brazil).sms";
    QTest::newRow("unknown cartridge: no name")
        << md << kestrel::uitest::patterned_rom(kRomSize) << QString();
}

void DumpTabVerificationTest::dialog_proposes_the_learned_title() {
    QFETCH(kestrel::sim::Console, cartridge);
    QFETCH(Bytes, rom);
    QFETCH(QString, name);

    WindowHome home;
    QTemporaryDir folder;
    kestrel::remember_dump_folder(QDir(folder.path()).filePath(QStringLiteral("earlier.md")));
    SimDevice device(cartridge, rom);
    TabGui tab;
    show_tab(tab);
    tab.select_console(cartridge == kestrel::sim::Console::MD ? kestrel::MD : kestrel::SMS);
    run_info(tab);

    const SaveDialogSeen seen = press_dump(tab, QString());
    QVERIFY(seen.seen);
    QCOMPARE(seen.directory, folder.path());
    QCOMPARE(seen.file_name, name);
}

// A title learned on one console is no name for the other's cartridge; a later Info that
// learns nothing takes the name back.
void DumpTabVerificationTest::title_is_proposed_only_for_its_console() {
    WindowHome home;
    {
        SimDevice device(kestrel::sim::Console::MD, kestrel::test::md_image(kRomSize));
        TabGui tab;
        show_tab(tab);
        run_info(tab);
        QCOMPARE(press_dump(tab, QString()).file_name, QStringLiteral("KESTREL TEST CARTRIDGE.md"));
        tab.select_console(kestrel::SMS);
        QCOMPARE(press_dump(tab, QString()).file_name, QString());
        tab.select_console(kestrel::MD);
        QCOMPARE(press_dump(tab, QString()).file_name, QStringLiteral("KESTREL TEST CARTRIDGE.md"));
    }
    SimDevice device(kestrel::sim::Console::MD, kestrel::uitest::patterned_rom(kRomSize));
    TabGui tab;
    show_tab(tab);
    run_info(tab);
    QCOMPARE(press_dump(tab, QString()).file_name, QString());
}

// The folder of the last saved image, also for a new tab; the working folder before any.
void DumpTabVerificationTest::dialog_opens_in_the_folder_of_the_last_dump() {
    WindowHome home;
    SimDevice device(kestrel::sim::Console::MD, kestrel::uitest::patterned_rom(kPiece));
    QTemporaryDir out;
    {
        TabGui tab;
        show_tab(tab);
        QCOMPARE(press_dump(tab, QString()).directory, QDir::currentPath());
        tab.settings->select_rom_size(kPiece);
        tab.verification->set_second_read(kestrel::SecondRead::Never);
        QVERIFY(press_dump(tab, QDir(out.path()).filePath(QStringLiteral("a.md"))).seen);
        QTRY_VERIFY_WITH_TIMEOUT(log_lines(tab.console).contains(QStringLiteral(">Success!")),
                                 kJobTimeoutMs);
        QCOMPARE(press_dump(tab, QString()).directory, out.path());
    }
    TabGui tab;
    show_tab(tab);
    QCOMPARE(press_dump(tab, QString()).directory, out.path());
}

// With the DAT lines of "007 Shitou - The Duel (Japan) (En)" (512 KiB) in the DAT folder,
// Info on a cartridge of its serial lists the game, sets ROM SIZE to the DAT's size unless
// the bus shows another, and Dump proposes the game's name.
void DumpTabVerificationTest::info_names_the_game_by_its_serial_data() {
    QTest::addColumn<int>("chip");
    QTest::addColumn<int>("stated");
    QTest::addColumn<QString>("size_line");
    QTest::addColumn<int>("rom_size");
    QTest::newRow("header states half the chip")
        << 524288 << 262144 << "ROM size: 512 KB, from the DAT, confirmed on the bus" << 524288;
    QTest::newRow("the bus contradicts the DAT")
        << 1048576 << 1048576 << "ROM size: 1024 KB, from the bus; the DAT says 512 KB" << 1048576;
}

void DumpTabVerificationTest::info_names_the_game_by_its_serial() {
    QFETCH(int, chip);
    QFETCH(int, stated);
    QFETCH(QString, size_line);
    QFETCH(int, rom_size);
    Bytes rom = kestrel::test::md_image(chip);
    kestrel::test::put_text(rom, 0x180, "GM T-48073 -00", 14);
    kestrel::test::put_be32(rom, 0x1A4, static_cast<std::uint32_t>(stated - 1));
    kestrel::test::put_text(rom, 0x1F0, "J", 16);
    WindowHome home;
    home.write_dat(QStringLiteral("Sega - Mega Drive - Genesis.dat"),
                   QByteArray(kestrel::test::kNoIntroMdSerials));
    SimDevice device(kestrel::sim::Console::MD, rom);
    TabGui tab;
    show_tab(tab);
    run_info(tab);

    const QStringList lines = log_lines(tab.console);
    const int serial = lines.indexOf(QStringLiteral("Serial: GM T-48073 -00"));
    const int dat = lines.indexOf(QStringLiteral(
        "DAT: 007 Shitou - The Duel (Japan) (En), 512 KiB (Sega - Mega Drive - Genesis "
        "2026.10.07)"));
    QVERIFY(serial >= 0);
    QVERIFY(dat > serial);
    QCOMPARE(lines.value(dat + 1), size_line);
    QTRY_COMPARE(tab.settings->rom_size, rom_size);
    QVERIFY(!tab.verification->reload_waiting());

    const SaveDialogSeen seen = press_dump(tab, QString());
    QVERIFY(seen.seen);
    QCOMPARE(seen.file_name, QStringLiteral("007 Shitou - The Duel (Japan) (En).md"));
}

// A demo cartridge that carries 007 Shitou's serial: Info names that game, the dump's hashes
// match none of its DAT entries, so the log says the image is not that game's, and Dump no
// longer proposes the game's name. A name typed without extension gets the filter's.
void DumpTabVerificationTest::a_dump_that_is_not_the_serials_game_says_so() {
    Bytes rom = kestrel::test::md_image(kRomSize);
    kestrel::test::put_text(rom, 0x180, "GM T-48073 -00", 14);
    kestrel::test::put_be32(rom, 0x1A4, static_cast<std::uint32_t>(kRomSize - 1));
    kestrel::test::put_text(rom, 0x1F0, "J", 16);
    WindowHome home;
    home.write_dat(QStringLiteral("Sega - Mega Drive - Genesis.dat"),
                   QByteArray(kestrel::test::kNoIntroMdSerials));
    SimDevice device(kestrel::sim::Console::MD, rom);
    TabGui tab;
    show_tab(tab);
    run_info(tab);
    tab.settings->select_rom_size(kRomSize);

    QTemporaryDir out;
    const QString typed = QDir(out.path()).filePath(QStringLiteral("demo-2"));
    const SaveDialogSeen first = press_dump(tab, typed);
    QCOMPARE(first.file_name, QStringLiteral("007 Shitou - The Duel (Japan) (En).md"));
    QTRY_VERIFY_WITH_TIMEOUT(!tab.cancel_button->isEnabled(), kJobTimeoutMs);
    QVERIFY(dump_lines(tab, typed + ".md")
                .contains(QStringLiteral("Info named 007 Shitou - The Duel (Japan) (En) from its "
                                         "serial, but this image is not that game's known-good "
                                         "dump")));
#ifdef _WIN32
    // Under Wine, Qt's own file dialog gives back the folder of a name typed without an
    // extension (the image went to "<folder>.md"), so what becomes of such a name is checked
    // on Linux.
    QSKIP(
        "Qt's file dialog under Wine gives back the folder of a name typed without an "
        "extension");
#endif
    QVERIFY(QFile::exists(typed + ".md"));
    QVERIFY(!QFile::exists(typed));

    const SaveDialogSeen second = press_dump(tab, QString());
    QVERIFY(second.seen);
    QVERIFY(!second.file_name.contains(QStringLiteral("007 Shitou")));
}

QTEST_MAIN(DumpTabVerificationTest)
#include "dump_tab_verification_test.moc"
