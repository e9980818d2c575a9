// The window's Play end to end: Info on kestrel-sim's cartridge offers Play; Play dumps the
// cartridge into the library, reads its save into the vault and starts the emulator chosen
// for Play, here a stand-in for mednafen (tests/emulator/stand_in_mednafen.py, a real process
// that XORs the save file's bytes and ends when the test says). While it runs the status line
// says so and Write SRAM waits; once it ended, the question with both versions is answered
// yes, and the new save reaches the simulated cartridge's battery.

#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <memory>

#include "jobs/play_job.h"
#include "operations/saves/save_vault.h"
#include "tests/cartridge/header_fixtures.h"
#include "tests/e2e/own_dumper_qt_test.h"
#include "tests/e2e/sim_mount.h"
#include "tests/e2e/window_driver.h"
#include "tests/support/file_contents.h"
#include "tests/ui/window_home.h"
#include "ui/emulator_settings.h"
#include "ui/play_control.h"

using kestrel::e2e::SimMount;
using kestrel::e2e::WindowDriver;
using kestrel::test::file_bytes;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr std::uint8_t kXor = 0x5A;  // what the stand-in does to every save byte

// Answers yes, keeping what the write-back question showed.
class YesPrompts : public PlayPrompts {
  public:
    explicit YesPrompts(QString* versions) : versions_(versions) {}
    bool play_unvouched(QWidget*, const QString&) override { return true; }
    bool write_back(QWidget*, const QString& versions) override {
        *versions_ = versions;
        return true;
    }

  private:
    QString* versions_;
};

// An MD cartridge whose header names it and declares 8 KiB of SRAM on the odd bytes.
Bytes cartridge_with_sram() {
    Bytes rom = kestrel::test::md_image(128 * 1024);
    kestrel::test::put_text(rom, 0x1B0, "RA", 2);
    rom[0x1B2] = 0xF8;
    rom[0x1B3] = 0x20;
    kestrel::test::put_be32(rom, 0x1B4, 0x200001);
    kestrel::test::put_be32(rom, 0x1B8, 0x203FFF);
    return rom;
}

}  // namespace

class WindowPlayEndToEndTest : public kestrel::e2e::OwnDumperQtTest {
    Q_OBJECT

  private slots:
    void play_takes_the_save_back_onto_the_cartridge() {
        if (!QFile::exists(QStringLiteral("/usr/bin/python3")))
            QSKIP("the stand-in emulator needs python3");
        kestrel::e2e::TempFolder folder;
        Bytes save(8 * 1024);
        for (std::size_t i = 0; i < save.size(); ++i)
            save[i] = static_cast<std::uint8_t>(i * 37 + 5);
        Bytes xored = save;
        for (std::uint8_t& byte : xored)
            byte ^= kXor;
        const std::string battery = folder.write_file("battery.sav", save);
        // The stand-in, first on PATH as mednafen; mednafen's folder the test's own.
        const std::string bin = folder.file("bin");
        std::filesystem::create_directories(bin);
        std::filesystem::copy_file(KESTREL_STAND_IN_MEDNAFEN, bin + "/mednafen");
        const QByteArray old_path = qgetenv("PATH");
        qputenv("PATH", QByteArray::fromStdString(bin) + ':' + old_path);
        qputenv("MEDNAFEN_HOME", QByteArray::fromStdString(folder.file("mednafen")));
        // The lock of the game played: the test's own, whatever else plays that ROM here.
        const QByteArray old_runtime = qgetenv("XDG_RUNTIME_DIR");
        std::filesystem::create_directories(folder.file("runtime"));
        std::filesystem::permissions(folder.file("runtime"), std::filesystem::perms::owner_all);
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(folder.file("runtime")));
        const std::string go = folder.file("go");
        qputenv("PLAY_TEST_GO", QByteArray::fromStdString(go));
        {
            SimMount mount("md", cartridge_with_sram(), "PLAY SIM", {"--sram", battery});
            QVERIFY2(mount.mounted(), mount.error().c_str());
            kestrel::uitest::WindowHome home;
            kestrel::choose_emulator(QStringLiteral("mednafen"));
            WindowDriver driver;
            PlayControl& play = *driver.tab().play;
            QString versions;
            play.set_prompts(std::make_unique<YesPrompts>(&versions));
            QVERIFY(!play.play_button->isEnabled());
            QVERIFY(driver.press_info());
            QVERIFY(play.play_button->isEnabled());

            QTest::mouseClick(play.play_button, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(play.status_line->isVisible(), kestrel::e2e::kJobTimeoutMs);
            const QString status = QStringLiteral(
                "Playing KESTREL TEST CARTRIDGE GM 00000001-00 in mednafen; its save comes back "
                "when it ends");
            QCOMPARE(play.status_line->text(), status);
            QTest::mouseClick(driver.tab().buttons[4], Qt::LeftButton);
            QVERIFY2(driver.new_lines().contains(QStringLiteral(
                         "Write SRAM waits while KESTREL TEST CARTRIDGE GM 00000001-00 is "
                         "played: its save comes back when the emulator ends.")),
                     qPrintable(driver.new_lines().join('\n')));

            QFile(QString::fromStdString(go)).open(QIODevice::WriteOnly);
            QTRY_VERIFY_WITH_TIMEOUT(!versions.isEmpty(), kestrel::e2e::kJobTimeoutMs);
            QVERIFY(play.job->wait(kestrel::e2e::kJobTimeoutMs));
            QCoreApplication::sendPostedEvents();
            QCoreApplication::processEvents();
            QVERIFY(!play.status_line->isVisible());
            const QString before = QString::fromStdString(kestrel::save_sha1(save));
            const QString after = QString::fromStdString(kestrel::save_sha1(xored));
            QVERIFY2(versions.contains(QStringLiteral("On the cartridge: ")) &&
                         versions.contains(QStringLiteral("SHA-1 ") + before) &&
                         versions.contains(QStringLiteral("New save: ")) &&
                         versions.contains(QStringLiteral("SHA-1 ") + after),
                     qPrintable(versions));
            const QStringList lines = driver.new_lines();
            QVERIFY2(lines.contains(status) &&
                         lines.contains(QStringLiteral(
                             "Play: the new save is written onto the cartridge and read back "
                             "equal.")),
                     qPrintable(lines.join('\n')));
            QVERIFY(play.play_button->isEnabled());
            QCOMPARE(play.play_button->text(), QStringLiteral("Play"));
        }
        qputenv("PATH", old_path);
        if (old_runtime.isNull())
            qunsetenv("XDG_RUNTIME_DIR");
        else
            qputenv("XDG_RUNTIME_DIR", old_runtime);
        qunsetenv("PLAY_TEST_GO");
        // Unmounted: the battery holds the save the emulator left.
        QVERIFY(file_bytes(battery) == xored);
    }
};

QTEST_MAIN(WindowPlayEndToEndTest)
#include "window_play_e2e_test.moc"
