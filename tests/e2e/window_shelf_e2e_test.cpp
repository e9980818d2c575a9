// Shelf mode in the window: cartridges in turn on kestrel-sim into the library folder, the
// next one brought by the dumper's drive coming back or by "Next cartridge".

#include <zlib.h>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>

#include "catalog/md_catalog.h"
#include "jobs/shelf_job.h"
#include "operations/library/image_archive.h"
#include "operations/torrentzip/torrentzip_check.h"
#include "tests/e2e/own_dumper_qt_test.h"
#include "tests/e2e/sim_mount.h"
#include "tests/e2e/window_driver.h"
#include "tests/support/cartridge_builder.h"
#include "tests/ui/log_view.h"
#include "tests/ui/window_home.h"
#include "ui/console.h"
#include "ui/shelf_control.h"

using kestrel::e2e::SimMount;
using kestrel::e2e::WindowDriver;

namespace {

constexpr int kCartridgeMs = 30000;

// The catalogue's `n`th entry of at most 512 KiB, so that Info knows the size.
const kestrel::MdCatalogEntry& small_entry(int n) {
    for (std::size_t i = 0; i < kestrel::md_catalog_count; ++i) {
        const kestrel::MdCatalogEntry& entry = kestrel::md_catalog[i];
        if (entry.size >= 128 * 1024 && entry.size <= 512 * 1024 && n-- == 0)
            return entry;
    }
    return kestrel::md_catalog[0];
}

QByteArray dat_line(const QString& name, const std::vector<std::uint8_t>& rom) {
    const auto crc = crc32(0L, rom.data(), static_cast<uInt>(rom.size()));
    return QStringLiteral("game ( name \"%1\" rom ( name \"%1.md\" size %2 crc %3 ) )\n")
        .arg(name)
        .arg(rom.size())
        .arg(static_cast<qulonglong>(crc), 8, 16, QLatin1Char('0'))
        .toUtf8();
}

std::vector<std::uint8_t> file_bytes(const QString& path) {
    std::ifstream in(path.toStdString(), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

int count_lines_starting(TabGui& tab, const QString& start) {
    int found = 0;
    for (const QString& line : kestrel::uitest::log_lines(tab.console))
        found += line.startsWith(start) ? 1 : 0;
    return found;
}

}  // namespace

class WindowShelfTest : public kestrel::e2e::OwnDumperQtTest {
    Q_OBJECT

  private slots:
    void cartridges_in_turn_into_the_library();
    void a_session_opened_without_a_dumper_waits_for_one();
    void the_zip_setting_keeps_each_image_in_a_torrentzip_archive();
};

void WindowShelfTest::cartridges_in_turn_into_the_library() {
    kestrel::uitest::WindowHome home;
    const std::vector<std::uint8_t> one =
        kestrel::test::md_cartridge(small_entry(0).size, small_entry(0).key_crc, 21);
    const std::vector<std::uint8_t> two =
        kestrel::test::md_cartridge(small_entry(1).size, small_entry(1).key_crc, 22);
    home.write_dat("shelf.dat", "clrmamepro ( name \"Shelf DAT\" version \"1\" )\n" +
                                    dat_line("Shelf One (World)", one) +
                                    dat_line("Shelf Two (Japan)", two));
    const QString library = home.path() + "/library/md";  // the session makes it
    QSettings().setValue(QStringLiteral("shelf/library"), library);

    std::optional<SimMount> mount;
    mount.emplace("md", one, "SHELF ONE");
    QVERIFY2(mount->mounted(), mount->error().c_str());
    WindowDriver driver;
    TabGui& tab = driver.tab();
    QTest::mouseClick(tab.shelf->shelf_button, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(count_lines_starting(tab, "Shelf: stored"), 1, kCartridgeMs);
    QVERIFY(tab.shelf->job->wait(kestrel::e2e::kJobTimeoutMs));

    // The drive goes away and comes back with the next cartridge: no button.
    mount.reset();
    mount.emplace("md", two, "SHELF TWO");
    QVERIFY2(mount->mounted(), mount->error().c_str());
    QTRY_COMPARE_WITH_TIMEOUT(count_lines_starting(tab, "Shelf: stored"), 2, kCartridgeMs);
    QVERIFY(tab.shelf->job->wait(kestrel::e2e::kJobTimeoutMs));
    QTRY_VERIFY(tab.shelf->shelf_button->isEnabled());

    // Next cartridge with the same one in: its image is there already.
    QTest::mouseClick(tab.shelf->shelf_button, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(count_lines_starting(tab, "Shelf: already there: "), 1, kCartridgeMs);
    QVERIFY(tab.shelf->job->wait(kestrel::e2e::kJobTimeoutMs));
    QTRY_VERIFY(tab.shelf->end_button->isEnabled());
    QTest::mouseClick(tab.shelf->end_button, Qt::LeftButton);

    const QStringList log = kestrel::uitest::log_lines(tab.console);
    QVERIFY(log.contains("Shelf: stored " + library +
                         "/Shelf One (World).md, verified by a DAT "
                         "(Shelf DAT)"));
    QVERIFY(log.contains("Shelf: stored " + library +
                         "/Shelf Two (Japan).md, verified by a DAT "
                         "(Shelf DAT)"));
    QCOMPARE(log.last(),
             QStringLiteral("Shelf: 2 dumped, 1 already there, 3 of them verified, 0 failed"));
    // The image waits under a name of its own until checked: the folder is no file's name.
    QVERIFY(!log.contains("Save file success." + library));
    QCOMPARE(
        log.count("Image read into the library folder " + library + "; it is named once checked."),
        3);
    QCOMPARE(QDir(library).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"Shelf One (World).md", "Shelf Two (Japan).md"}));
    QVERIFY(file_bytes(library + "/Shelf One (World).md") == one);
    QVERIFY(file_bytes(library + "/Shelf Two (Japan).md") == two);
}

// Shelf… with no dumper there opens the session and waits: the dumper's coming brings the
// cartridge, as Next cartridge would.
void WindowShelfTest::a_session_opened_without_a_dumper_waits_for_one() {
    kestrel::uitest::WindowHome home;
    const std::vector<std::uint8_t> rom =
        kestrel::test::md_cartridge(small_entry(0).size, small_entry(0).key_crc, 24);
    home.write_dat("shelf.dat", "clrmamepro ( name \"Shelf DAT\" version \"1\" )\n" +
                                    dat_line("Shelf Late (World)", rom));
    const QString library = home.path() + "/library/late";
    QSettings().setValue(QStringLiteral("shelf/library"), library);

    WindowDriver driver;
    TabGui& tab = driver.tab();
    QTest::mouseClick(tab.shelf->shelf_button, Qt::LeftButton);
    QVERIFY(tab.shelf->active());
    QVERIFY(!tab.shelf->job->isRunning());
    QCOMPARE(tab.shelf->shelf_button->text(), QStringLiteral("Next cartridge"));
    QCOMPARE(driver.new_lines().mid(driver.new_lines().size() - 2),
             (QStringList{"Shelf: dumping cartridges into " + library,
                          QStringLiteral("Shelf: waiting for the dumper.")}));

    SimMount mount("md", rom, "SHELF LATE");
    QVERIFY2(mount.mounted(), mount.error().c_str());
    QTRY_COMPARE_WITH_TIMEOUT(count_lines_starting(tab, "Shelf: stored"), 1, kCartridgeMs);
    QVERIFY(tab.shelf->job->wait(kestrel::e2e::kJobTimeoutMs));
    QVERIFY(kestrel::uitest::log_lines(tab.console)
                .contains("Shelf: stored " + library +
                          "/Shelf Late (World).md, verified by a DAT (Shelf DAT)"));
    QVERIFY(file_bytes(library + "/Shelf Late (World).md") == rom);
}

// The shelf's Zip archives setting, remembered: the cartridge's image goes into an archive
// named after its DAT game, holding the image as the DAT's rom.
void WindowShelfTest::the_zip_setting_keeps_each_image_in_a_torrentzip_archive() {
    kestrel::uitest::WindowHome home;
    const std::vector<std::uint8_t> rom =
        kestrel::test::md_cartridge(small_entry(0).size, small_entry(0).key_crc, 23);
    home.write_dat("shelf.dat", "clrmamepro ( name \"Shelf DAT\" version \"1\" )\n" +
                                    dat_line("Shelf Zip (World)", rom));
    const QString library = home.path() + "/library/zip";
    QSettings().setValue(QStringLiteral("shelf/library"), library);

    SimMount mount("md", rom, "SHELF ZIP");
    QVERIFY2(mount.mounted(), mount.error().c_str());
    WindowDriver driver;
    TabGui& tab = driver.tab();
    QVERIFY(!tab.shelf->zip_box->isChecked());
    tab.shelf->zip_box->click();
    QCOMPARE(QSettings().value(QStringLiteral("shelf/torrentzip")).toBool(), true);
    QTest::mouseClick(tab.shelf->shelf_button, Qt::LeftButton);
    QTRY_COMPARE_WITH_TIMEOUT(count_lines_starting(tab, "Shelf: stored"), 1, kCartridgeMs);
    QVERIFY(tab.shelf->job->wait(kestrel::e2e::kJobTimeoutMs));

    QVERIFY(kestrel::uitest::log_lines(tab.console)
                .contains("Shelf: stored " + library +
                          "/Shelf Zip (World).zip, verified by a DAT (Shelf DAT)"));
    QCOMPARE(QDir(library).entryList(QDir::Files | QDir::Hidden),
             QStringList{"Shelf Zip (World).zip"});
    const std::vector<std::uint8_t> archive = file_bytes(library + "/Shelf Zip (World).zip");
    const kestrel::TorrentZipCheck check =
        kestrel::check_torrentzip(archive.data(), archive.size());
    QCOMPARE(int(check.fault), int(kestrel::TorrentZipFault::None));
    const std::string zip = (library + "/Shelf Zip (World).zip").toStdString();
    const kestrel::ArchiveListing listing = kestrel::list_archive(zip);
    QCOMPARE(listing.entries.size(), std::size_t{1});
    QCOMPARE(QString::fromStdString(listing.entries[0].name),
             QStringLiteral("Shelf Zip (World).md"));
    QVERIFY(kestrel::read_archive_entry(zip, listing.entries[0], rom.size()).bytes == rom);
}

QTEST_MAIN(WindowShelfTest)
#include "window_shelf_e2e_test.moc"
