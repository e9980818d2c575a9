// The window under Wine, through the real Win32 platform: kestrel-sim's mount on the drive
// that with_sim_on_drive.sh gives this program's run, as scripts/test-windows.sh names it:
//   KESTREL_CLI_SIM_DRIVE  the drive letter
//   KESTREL_CLI_SIM_ROM    the 256 KiB SMS image it holds (a Windows path)
// Skipped where the script could not mount it (no /dev/fuse).

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include "tests/e2e/window_driver.h"
#include "ui/console.h"
#include "ui/console_type.h"
#include "ui/settings.h"

using kestrel::e2e::WindowDriver;

namespace {

QByteArray file_contents(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class WindowOnSimDriveTest : public QObject {
    Q_OBJECT

  private slots:
    void initTestCase();
    void info_prints_the_device_lines();
    void dump_writes_the_cartridge_image();

  private:
    QByteArray rom_;
};

void WindowOnSimDriveTest::initTestCase() {
    if (qEnvironmentVariableIsEmpty("KESTREL_CLI_SIM_DRIVE") ||
        qEnvironmentVariableIsEmpty("KESTREL_CLI_SIM_ROM")) {
        QSKIP(
            "kestrel-sim is not mounted: run through scripts/test-windows.sh on a machine "
            "with /dev/fuse");
    }
    rom_ = file_contents(qEnvironmentVariable("KESTREL_CLI_SIM_ROM"));
    QCOMPARE(rom_.size(), 256 * 1024);
}

void WindowOnSimDriveTest::info_prints_the_device_lines() {
    WindowDriver driver;
    driver.choose_console(kestrel::SMS);
    QVERIFY(driver.press_info());

    const QStringList lines = driver.new_lines();
    QVERIFY2(lines.size() >= 3, qPrintable(lines.join('\n')));
    QCOMPARE(lines[0], QStringLiteral("--Device information--"));
    QVERIFY2(lines[1].startsWith(QStringLiteral("Driver label: ")), qPrintable(lines[1]));
    QCOMPARE(lines[2], QStringLiteral("Device firmware: KSIM FW 1.00"));
}

void WindowOnSimDriveTest::dump_writes_the_cartridge_image() {
    WindowDriver driver;
    QVERIFY(driver.prepare_dump(kestrel::SMS, rom_.size()));

    QTemporaryDir out;
    QVERIFY(out.isValid());
    const QString path = QDir(out.path()).filePath(QStringLiteral("wine.sms"));
    QVERIFY(driver.press_dump(path));

    const QStringList lines = driver.new_lines();
    QVERIFY2(lines.contains(QStringLiteral("Save file success.") + path),
             qPrintable(lines.join('\n')));
    QVERIFY2(lines.contains(QStringLiteral(">Success!")), qPrintable(lines.join('\n')));
    QVERIFY(file_contents(path) == rom_);
}

QTEST_MAIN(WindowOnSimDriveTest)
#include "window_on_sim_drive_test.moc"
