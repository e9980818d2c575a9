// Read SRAM and Write SRAM end to end: the real window and the real Linux backend with
// kestrel-sim mounted with a battery file (--sram). The window's Read SRAM file must be the
// simulator's save memory byte for byte, and a Write SRAM must reach the battery file when
// the simulator unmounts.

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "jobs/save_memory_job.h"
#include "tests/e2e/own_dumper_qt_test.h"
#include "tests/e2e/sim_mount.h"
#include "tests/e2e/window_driver.h"
#include "tests/sim/sim_fixtures.h"
#include "tests/support/file_contents.h"
#include "tests/ui/log_view.h"
#include "tests/ui/window_home.h"
#include "ui/console.h"
#include "ui/console_type.h"
#include "ui/save_memory_prompts.h"

using kestrel::e2e::SimMount;
using kestrel::e2e::WindowDriver;
using kestrel::test::file_bytes;
using Bytes = std::vector<std::uint8_t>;

namespace {

// Answers with the test's path and confirms.
class AnsweredPrompts : public SaveMemoryPrompts {
  public:
    explicit AnsweredPrompts(QString* path) : path_(path) {}
    QString read_path(QWidget*, const QString&, const QString&) override { return *path_; }
    QString write_path(QWidget*, const QString&, const QString&) override { return *path_; }
    bool confirm_write(QWidget*, const QString&) override { return true; }

  private:
    QString* path_;
};

// Presses a button of the tab and waits for the save-memory job and its result line.
bool press_and_wait(WindowDriver& driver, int button) {
    TabGui& tab = driver.tab();
    QTest::mouseClick(tab.buttons[button], Qt::LeftButton);
    if (!tab.save_memory_job->wait(kestrel::e2e::kJobTimeoutMs))
        return false;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return true;
}

}  // namespace

class WindowSramEndToEndTest : public kestrel::e2e::OwnDumperQtTest {
    Q_OBJECT

  private slots:
    void read_sram_gives_the_simulators_save_memory() {
        kestrel::e2e::TempFolder folder;
        const Bytes battery = kestrel::sim::testing::patterned_rom(16 * 1024);
        const std::string battery_path = folder.write_file("battery.srm", battery);
        const Bytes new_save = kestrel::sim::testing::patterned_rom(48 * 1024);
        const std::string changed_path =
            folder.write_file("changed.srm", Bytes(new_save.begin() + 32 * 1024, new_save.end()));
        {
            SimMount mount("md", kestrel::sim::testing::patterned_rom(128 * 1024), "SRAM SIM",
                           {"--sram", battery_path});
            QVERIFY2(mount.mounted(), mount.error().c_str());

            // Settings of the test's own: the window starts with the default layout.
            kestrel::uitest::WindowHome home;
            WindowDriver driver;
            QString path = QString::fromStdString(folder.file("read.srm"));
            driver.tab().set_save_memory_prompts(std::make_unique<AnsweredPrompts>(&path));
            QVERIFY(press_and_wait(driver, 3));
            QVERIFY2(driver.new_lines().contains(QStringLiteral(">Success!")),
                     qPrintable(driver.new_lines().join('\n')));
            // In the default layout, the bus view: the save bytes on the odd lane.
            Bytes bus_view(2 * battery.size(), 0xFF);
            for (std::size_t i = 0; i < battery.size(); ++i)
                bus_view[2 * i + 1] = battery[i];
            QVERIFY(file_bytes(folder.file("read.srm")) == bus_view);

            path = QString::fromStdString(changed_path);
            QVERIFY(press_and_wait(driver, 4));
            QVERIFY2(driver.new_lines().contains(QStringLiteral(">Success!")),
                     qPrintable(driver.new_lines().join('\n')));
        }
        // Unmounted: the battery file holds what Write SRAM wrote.
        QVERIFY(file_bytes(battery_path) == file_bytes(changed_path));
    }
};

QTEST_MAIN(WindowSramEndToEndTest)
#include "window_sram_e2e_test.moc"
