// Info end to end: the real window, the real Linux backend and kestrel-sim mounted in a
// temporary folder. What the user reads in the log, and the ROM SIZE a hit presets.

#include <zlib.h>
#include <QTest>

#include "catalog/md_catalog.h"
#include "catalog/sms_catalog.h"
#include "tests/e2e/own_dumper_qt_test.h"
#include "tests/e2e/sim_mount.h"
#include "tests/e2e/window_driver.h"
#include "tests/support/cartridge_builder.h"
#include "ui/console_type.h"
#include "ui/settings.h"

using kestrel::e2e::SimMount;
using kestrel::e2e::WindowDriver;

namespace {

constexpr char kFirmware[] = "E2E FW 2.1";

// The catalogue key of a cartridge: the zlib CRC-32 of the bytes given, here the first 8192 of an
// image.
std::uint32_t key_of(const std::vector<std::uint8_t>& window) {
    return static_cast<std::uint32_t>(crc32(0L, window.data(), static_cast<uInt>(window.size())));
}

// The lines every identify run starts with, for a dumper labelled `label`.
QStringList device_lines(const QString& label) {
    // The two null strings stand for blank log lines, since QString compares null and empty as
    // equal.
    return {"--Device information--", "Driver label: " + label,
            QStringLiteral("Device firmware: ") + kFirmware, QString(), QString()};
}

const QStringList kMissLines = {"Can not auto detect cartridge information",
                                "Please set ROM SIZE by yourself to dump the ROM", QString(),
                                QString()};

// The SMS entry the hit case forges: 498 where the catalogue has it, else its last one.
std::size_t sms_hit_index() {
    // With 300 entries this gives 299, the last valid index; with 499 or more it gives 498.
    return std::min<std::size_t>(498, kestrel::sms_catalog_count - 1);
}

}  // namespace

// The info slot runs once per row of info_data, which Qt Test pairs with it by name. The other
// slots cover failing commands and an absent or late dumper. Each slot builds its own window, so
// the console and ROM SIZE begin from their start values.
class WindowInfoEndToEndTest : public kestrel::e2e::OwnDumperQtTest {
    Q_OBJECT

  private slots:
    void info_data();
    void info();
    void paging_writes_that_fail_leave_a_known_cartridge_unrecognised();
    void no_dumper_mounted();
    void dumper_mounted_after_a_failed_search_is_found_next_time();
};

void WindowInfoEndToEndTest::info_data() {
    QTest::addColumn<int>("console");
    QTest::addColumn<QByteArray>("rom");
    QTest::addColumn<QStringList>("result_lines");
    QTest::addColumn<int>("rom_size_after");

    // QByteArray copies the bytes here, so a row outlives the vector it was made from.
    auto bytes = [](const std::vector<std::uint8_t>& rom) {
        return QByteArray(reinterpret_cast<const char*>(rom.data()), static_cast<int>(rom.size()));
    };

    // Cartridges the catalogue does not know: the ROM SIZE the console starts with stays.
    std::vector<std::uint8_t> md_miss = kestrel::test::md_cartridge(512 * 1024, 0, 7);
    // Guards the row: if the catalogue ever gained this key, the image would be a hit and the
    // expected lines would be wrong.
    QVERIFY(!kestrel::md_catalog_lookup(key_of({md_miss.begin(), md_miss.begin() + 8192})));
    // The image is 512 KiB but 131072 (128 KiB) is expected, which shows that a miss does not
    // preset the size from the cartridge.
    QTest::newRow("MD miss") << int(kestrel::MD) << bytes(md_miss) << kMissLines << 131072;

    std::vector<std::uint8_t> sms_miss = kestrel::test::sms_cartridge(128 * 1024, 0, 7);
    QVERIFY(!kestrel::sms_catalog_lookup(key_of({sms_miss.begin(), sms_miss.begin() + 8192})));
    // The other way round from MD: a 128 KiB image, and the 256 KiB start size stays.
    QTest::newRow("SMS miss") << int(kestrel::SMS) << bytes(sms_miss) << kMissLines << 262144;

    const kestrel::MdCatalogEntry& md_entry = kestrel::md_catalog[0];
    // The image is forged from the entry's size and key, but the expected text is written out, so
    // this row holds only while entry 0 is this game. Its 512KB is the 524288 expected as ROM
    // SIZE.
    QTest::newRow("MD hit, entry 0")
        << int(kestrel::MD) << bytes(kestrel::test::md_cartridge(md_entry.size, md_entry.key_crc))
        << QStringList{"--MD/GENS Cartridge information--",
                       "Title: James Bond 007 - The Duel (Jpn)",
                       "Year: 1993",
                       "Publisher: Tengen",
                       QString::fromUtf8(
                           "Alt Title: 007 死闘 JAMES BOND THE DUEL ~ 007 Shitou - The Duel (Box)"),
                       "Size: 512KB"}
        << 524288;

    const kestrel::SmsCatalogEntry& sms_entry = kestrel::sms_catalog[sms_hit_index()];
    // Looking up the key must lead back to the same index. If another entry with the same key were
    // found first, the log would name that game instead.
    QCOMPARE(kestrel::sms_catalog_lookup(sms_entry.key_crc), std::optional(sms_hit_index()));
    // Name and size come from the entry, so the row follows the catalogue. A size of 262144, for
    // example, is logged as 256 Kbytes and expected as 262144 in ROM SIZE.
    QTest::newRow("SMS hit")
        << int(kestrel::SMS)
        << bytes(kestrel::test::sms_cartridge(sms_entry.size, sms_entry.key_crc))
        << QStringList{QStringLiteral("Find game: ") + sms_entry.name,
                       QStringLiteral("Please set ROM SIZE to %1 Kbytes to dump ROM.")
                           .arg(sms_entry.size / 1024)}
        << int(sms_entry.size);
}

void WindowInfoEndToEndTest::info() {
    QFETCH(int, console);
    QFETCH(QByteArray, rom);
    QFETCH(QStringList, result_lines);
    QFETCH(int, rom_size_after);

    // The row's tag is part of the label, so the log shows that this row's dumper was the one
    // read.
    const QString label = QStringLiteral("E2E INFO %1").arg(QTest::currentDataTag());
    SimMount mount(console == kestrel::MD ? "md" : "sms", {rom.begin(), rom.end()},
                   label.toStdString(), {"--firmware", kFirmware});
    QVERIFY2(mount.mounted(), mount.error().c_str());

    // Declared after the mount and so destroyed before it: the window is gone by the time the
    // simulator is torn down.
    WindowDriver driver;
    driver.choose_console(console);
    QVERIFY(driver.press_info());
    // Compares the whole of the new lines, so an extra line fails the test as much as a missing
    // one.
    QCOMPARE(driver.new_lines(), device_lines(label) + result_lines);
    // The preset reaches the panel as a queued call, which press_info has delivered before it
    // returns.
    QCOMPARE(driver.tab().settings->rom_size, rom_size_after);
}

// Without working commands the paging registers keep their power-on banks, so the SMS key
// window shows bank 1 instead of bank 0: a catalogued cartridge reads as unknown. The
// failed writes themselves are not reported (their results are not looked at).
void WindowInfoEndToEndTest::paging_writes_that_fail_leave_a_known_cartridge_unrecognised() {
    const kestrel::SmsCatalogEntry& entry = kestrel::sms_catalog[sms_hit_index()];
    // 48 KiB is three 16 KiB windows. Up to that size no bank has to be selected, so failing
    // commands would change nothing.
    if (entry.size <= 48 * 1024) {
        QSKIP("the catalogue's chosen SMS entry has no paging registers");
    }
    SimMount mount("sms", kestrel::test::sms_cartridge(entry.size, entry.key_crc), "E2E NO CMD",
                   {"--firmware", kFirmware, "--fail-commands"});
    QVERIFY2(mount.mounted(), mount.error().c_str());

    WindowDriver driver;
    driver.choose_console(kestrel::SMS);
    QVERIFY(driver.press_info());
    QCOMPARE(driver.new_lines(), device_lines("E2E NO CMD") + kMissLines);
    // Still the SMS start size, since an unrecognised cartridge presets nothing.
    QCOMPARE(driver.tab().settings->rom_size, 262144);
}

void WindowInfoEndToEndTest::no_dumper_mounted() {
    WindowDriver driver;
    // One window serves both consoles, so the second pass also shows that a failed search does not
    // block the next Info. Each press starts a new count, hence a single line each time.
    for (int console : {int(kestrel::MD), int(kestrel::SMS)}) {
        driver.choose_console(console);
        QVERIFY(driver.press_info());
        QCOMPARE(driver.new_lines(), QStringList{"Can not open dump device."});
    }
}

void WindowInfoEndToEndTest::dumper_mounted_after_a_failed_search_is_found_next_time() {
    // The same window is used before and after the mount. A fresh one would not show that a press
    // searches again after an earlier search found nothing.
    WindowDriver driver;
    QVERIFY(driver.press_info());
    QCOMPARE(driver.new_lines(), QStringList{"Can not open dump device."});

    SimMount mount("md", kestrel::test::md_cartridge(128 * 1024, 0, 3), "E2E LATE",
                   {"--firmware", kFirmware});
    QVERIFY2(mount.mounted(), mount.error().c_str());
    QVERIFY(driver.press_info());
    QCOMPARE(driver.new_lines(), device_lines("E2E LATE") + kMissLines);
}

// Supplies main with a QApplication, which the widgets need, and runs the private slots in the
// order they are declared.
QTEST_MAIN(WindowInfoEndToEndTest)
#include "window_info_e2e_test.moc"
