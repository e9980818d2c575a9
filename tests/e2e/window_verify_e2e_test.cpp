// Verified dumps end to end: the real window with a DAT in its data folder and kestrel-sim
// mounted in a temporary folder. A dump the DAT lists is verified and read once; a
// cartridge that does not read the same twice is kept nowhere.

#include <zlib.h>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include "tests/e2e/command_log.h"
#include "tests/e2e/own_dumper_qt_test.h"
#include "tests/e2e/sim_mount.h"
#include "tests/e2e/window_driver.h"
#include "tests/sim/sim_fixtures.h"
#include "tests/ui/image_hash_lines.h"
#include "tests/ui/window_home.h"
#include "ui/console_type.h"
#include "ui/settings.h"

using kestrel::e2e::SimMount;
using kestrel::e2e::WindowDriver;

namespace {

std::uint32_t crc_of(const std::vector<std::uint8_t>& rom) {
    return static_cast<std::uint32_t>(crc32(0L, rom.data(), static_cast<uInt>(rom.size())));
}

}  // namespace

class WindowVerifyEndToEndTest : public kestrel::e2e::OwnDumperQtTest {
    Q_OBJECT

  private slots:
    void dump_listed_in_a_dat_is_verified_and_read_once_data();
    void dump_listed_in_a_dat_is_verified_and_read_once();
    void unstable_cartridge_is_not_kept();
};

void WindowVerifyEndToEndTest::dump_listed_in_a_dat_is_verified_and_read_once_data() {
    QTest::addColumn<int>("console");
    QTest::addColumn<int>("size");
    QTest::addColumn<QStringList>("commands");

    QTest::newRow("MD 512 KiB") << int(kestrel::MD) << 512 * 1024 << QStringList{};
    // Paged: each bank is selected once, so the cartridge was read once.
    QTest::newRow("SMS 256 KiB paged")
        << int(kestrel::SMS) << 256 * 1024 << kestrel::e2e::bank_select_lines(16);
}

void WindowVerifyEndToEndTest::dump_listed_in_a_dat_is_verified_and_read_once() {
    QFETCH(int, console);
    QFETCH(int, size);
    QFETCH(QStringList, commands);

    const std::vector<std::uint8_t> rom = kestrel::sim::testing::patterned_rom(size);
    kestrel::uitest::WindowHome home;
    home.write_dat("known.xml",
                   kestrel::uitest::one_game_dat("Kestrel E2E DAT", "3.1", "Patterned Game",
                                                 "p.bin", rom.size(), crc_of(rom)));
    QTemporaryDir out;
    const std::string command_log = QDir(out.path()).filePath("commands.log").toStdString();
    SimMount mount(console == kestrel::MD ? "md" : "sms", rom, "E2E VERIFY",
                   {"--log-commands", command_log});
    QVERIFY2(mount.mounted(), mount.error().c_str());

    WindowDriver driver;
    QVERIFY(driver.prepare_dump(console, size));
    const QString path = QDir(out.path()).filePath(console == kestrel::MD ? "v.md" : "v.sms");
    QVERIFY(driver.press_dump(path));

    QCOMPARE(driver.new_lines().mid(0, 10),
             (QStringList{"Reading data from ROM to file:", path, "Save file success." + path}
              << kestrel::uitest::image_hash_lines(rom)
              << QStringList{"Internal checksum: no header to check.",
                             "Verified: Patterned Game (Kestrel E2E DAT 3.1, CRC-32)",
                             "Vouched for by a DAT of known-good dumps.", ">Success!"}));
    QCOMPARE(kestrel::e2e::command_log_lines(command_log), commands);
    QCOMPARE(QFileInfo(path).size(), qint64(size));
}

// Every read flips bits somewhere else: the second read differs, the log gives the advice,
// and no file is left, not even a temporary one.
void WindowVerifyEndToEndTest::unstable_cartridge_is_not_kept() {
    const std::vector<std::uint8_t> rom = kestrel::sim::testing::patterned_rom(256 * 1024);
    kestrel::uitest::WindowHome home;
    SimMount mount("md", rom, "E2E UNSTABLE", {"--unstable-reads", "4096"});
    QVERIFY2(mount.mounted(), mount.error().c_str());

    WindowDriver driver;
    QVERIFY(driver.prepare_dump(kestrel::MD, 256 * 1024));
    QTemporaryDir out;
    const QString path = QDir(out.path()).filePath("unstable.md");
    QVERIFY(driver.press_dump(path));

    const QStringList lines = driver.new_lines();
    QCOMPARE(lines.mid(0, 3),
             (QStringList{"Reading data from ROM to file:", path,
                          "Nothing vouches for this dump: reading the cartridge a second time."}));
    const QRegularExpression differs(QStringLiteral(
        "^The second read differs from the first in [1-9][0-9]* bytes, the first at 0x[0-9a-f]+\\. "
        "Nothing was saved\\.$"));
    // Between them, the diagnosis of the two reads and the re-reads that never agreed.
    QVERIFY2(lines.value(3).startsWith("The two reads differ in "), qPrintable(lines.join("\n")));
    const int last = static_cast<int>(lines.indexOf(">Operation failure."));
    QVERIFY2(differs.match(lines.value(last - 2)).hasMatch(), qPrintable(lines.join("\n")));
    QCOMPARE(lines.mid(last - 1, 2), (QStringList{"Clean the cartridge's contacts and dump again.",
                                                  ">Operation failure."}));
    QCOMPARE(QDir(out.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{});
}

QTEST_MAIN(WindowVerifyEndToEndTest)
#include "window_verify_e2e_test.moc"
