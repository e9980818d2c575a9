// The window follows the dumper as its drive comes and goes: kestrel-sim mounted and
// unmounted under the real Linux backend while the window runs.

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <csignal>
#include <optional>

#include "jobs/md_thread_info.h"
#include "tests/e2e/own_dumper_qt_test.h"
#include "tests/e2e/sim_mount.h"
#include "tests/e2e/window_driver.h"
#include "tests/support/cartridge_builder.h"
#include "tests/ui/log_view.h"
#include "tests/ui/window_home.h"
#include "ui/console.h"
#include "ui/dumper_presence.h"

using kestrel::e2e::SimMount;
using kestrel::e2e::WindowDriver;

namespace {

constexpr char kFirmware[] = "E2E FW 3.0";
constexpr int kNoticeMs = 10000;  // the window looks twice a second; the machine is busy

void mount_dumper(std::optional<SimMount>& mount, const std::string& label) {
    mount.reset();
    mount.emplace("md", kestrel::test::md_cartridge(128 * 1024, 0, 7), label,
                  std::vector<std::string>{"--firmware", kFirmware});
}

// Info, Dump, Read SRAM and Write SRAM enabled as `expected`; Flash always.
bool cartridge_buttons_are(TabGui& tab, bool expected) {
    return tab.buttons[0]->isEnabled() == expected && tab.buttons[1]->isEnabled() == expected &&
           tab.buttons[3]->isEnabled() == expected && tab.buttons[4]->isEnabled() == expected &&
           tab.buttons[2]->isEnabled();
}

int identify_runs(TabGui& tab) {
    return kestrel::uitest::log_lines(tab.console).count(QStringLiteral("--Device information--"));
}

}  // namespace

class WindowDumperNoticedTest : public kestrel::e2e::OwnDumperQtTest {
    Q_OBJECT

  private slots:
    void comes_identified_and_goes();
    void there_at_start_or_not_wanted_is_not_identified();
};

// With the buttons offered only while a dumper is there: none at first, the dumper comes
// (label, firmware, buttons, an Info of its own), then goes.
void WindowDumperNoticedTest::comes_identified_and_goes() {
    kestrel::uitest::WindowHome home;
    WindowDriver driver;
    TabGui& tab = driver.tab();
    QVERIFY(tab.presence->identify_on_arrival->isChecked());
    QVERIFY(cartridge_buttons_are(tab, true));
    tab.presence->only_with_dumper->setChecked(true);
    QCOMPARE(tab.presence->dumper_label->text(), QStringLiteral("No dumper found"));
    QVERIFY(cartridge_buttons_are(tab, false));

    std::optional<SimMount> mount;
    mount_dumper(mount, "E2E COMES");
    QVERIFY2(mount->mounted(), mount->error().c_str());
    QTRY_COMPARE_WITH_TIMEOUT(tab.presence->dumper_label->text(),
                              QStringLiteral("Dumper: E2E COMES, firmware E2E FW 3.0"), kNoticeMs);
    QVERIFY(cartridge_buttons_are(tab, true));
    QTRY_VERIFY_WITH_TIMEOUT(
        kestrel::uitest::log_lines(tab.console).contains(QStringLiteral("Driver label: E2E COMES")),
        kNoticeMs);
    QVERIFY(tab.md_info_job->wait(kestrel::e2e::kJobTimeoutMs));
    QTest::qWait(1500);  // the run's end is looked at: the dumper it used is no newcomer
    QCOMPARE(identify_runs(tab), 1);

    mount->stop(SIGTERM);
    QTRY_COMPARE_WITH_TIMEOUT(tab.presence->dumper_label->text(), QStringLiteral("No dumper found"),
                              kNoticeMs);
    QVERIFY(cartridge_buttons_are(tab, false));
}

// A dumper there when the window opens has not come; with identifying switched off, one
// that comes is shown but not identified. The buttons stay enabled throughout by default.
void WindowDumperNoticedTest::there_at_start_or_not_wanted_is_not_identified() {
    kestrel::uitest::WindowHome home;
    std::optional<SimMount> mount;
    mount_dumper(mount, "E2E EARLY");
    QVERIFY2(mount->mounted(), mount->error().c_str());
    WindowDriver driver;
    TabGui& tab = driver.tab();
    QCOMPARE(tab.presence->dumper_label->text(),
             QStringLiteral("Dumper: E2E EARLY, firmware E2E FW 3.0"));
    tab.presence->identify_on_arrival->setChecked(false);

    mount->stop(SIGTERM);
    QTRY_COMPARE_WITH_TIMEOUT(tab.presence->dumper_label->text(), QStringLiteral("No dumper found"),
                              kNoticeMs);
    QVERIFY(cartridge_buttons_are(tab, true));
    mount_dumper(mount, "E2E LATER");
    QVERIFY2(mount->mounted(), mount->error().c_str());
    QTRY_COMPARE_WITH_TIMEOUT(tab.presence->dumper_label->text(),
                              QStringLiteral("Dumper: E2E LATER, firmware E2E FW 3.0"), kNoticeMs);
    QTest::qWait(1500);
    QCOMPARE(identify_runs(tab), 0);
}

QTEST_MAIN(WindowDumperNoticedTest)
#include "window_dumper_noticed_e2e_test.moc"
