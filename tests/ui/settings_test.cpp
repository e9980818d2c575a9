// The cartridge settings panel: filling per console, the user's choices and presets.

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QVector>
#include <vector>

#include "ui/console_type.h"
#include "ui/setting_tables.h"
#include "ui/settings.h"

using kestrel::MD;
using kestrel::SMS;

namespace {

QStringList items(const QComboBox* combo) {
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i) {
        texts << combo->itemText(i);
    }
    return texts;
}

}  // namespace

class SettingsTest : public QObject {
    Q_OBJECT

  private slots:
    void values_after_console_changes_data();
    void values_after_console_changes();
    void sms_shows_only_rom_size();
    void check_boxes_stay_checked_and_disabled();
    void select_rom_size_data();
    void select_rom_size();
    void programmatic_selection_runs_no_slot();
    void user_activation_stores_the_row_value();
    void console_change_rebuilds_and_same_console_keeps_choice();
    void table_scan_stops_at_end_row_or_row_limit();
};

// The panel after a sequence of console choices: each change resets all four values.
void SettingsTest::values_after_console_changes_data() {
    QTest::addColumn<QVector<int>>("consoles");
    QTest::addColumn<QString>("rom_text");
    QTest::addColumn<int>("rom_size");
    QTest::addColumn<int>("ram_size");
    QTest::addColumn<int>("rom_rows");

    QTest::newRow("construction") << QVector<int>{} << "128 Kbytes" << 131072 << 16384 << 14;
    QTest::newRow("sms") << QVector<int>{SMS} << "256 Kbytes" << 262144 << 0 << 11;
    QTest::newRow("sms md") << QVector<int>{SMS, MD} << "128 Kbytes" << 131072 << 16384 << 14;
    QTest::newRow("md sms md sms")
        << QVector<int>{MD, SMS, MD, SMS} << "256 Kbytes" << 262144 << 0 << 11;
}

void SettingsTest::values_after_console_changes() {
    QFETCH(QVector<int>, consoles);
    QFETCH(QString, rom_text);
    QFETCH(int, rom_size);
    QFETCH(int, ram_size);
    QFETCH(int, rom_rows);

    Settings panel;
    for (int console : consoles) {
        panel.set_console(console);
    }
    QCOMPARE(panel.rom_combo->currentText(), rom_text);
    QCOMPARE(panel.rom_combo->count(), rom_rows);
    QCOMPARE(panel.rom_size, rom_size);
    QCOMPARE(panel.mmc_type, 0);
    QCOMPARE(panel.ram_type, 0);
    QCOMPARE(panel.ram_size, ram_size);
    for (QComboBox* combo :
         {panel.mmc_combo, panel.rom_combo, panel.ram_type_combo, panel.ram_size_combo}) {
        QCOMPARE(combo->currentIndex(), 0);
        QVERIFY(!items(combo).contains(QStringLiteral("END")));
    }
}

void SettingsTest::sms_shows_only_rom_size() {
    Settings panel;
    panel.set_console(SMS);
    for (QComboBox* combo : {panel.mmc_combo, panel.ram_type_combo, panel.ram_size_combo}) {
        QVERIFY(!combo->isEnabled());
        QCOMPARE(items(combo), QStringList{QStringLiteral("NOT USED")});
    }
    QVERIFY(panel.rom_combo->isEnabled());
    QCOMPARE(panel.mmc_label->text(), QStringLiteral("Not Used:"));
    QCOMPARE(panel.rom_label->text(), QStringLiteral("ROM SIZE:"));
    QCOMPARE(panel.ram_type_label->text(), QStringLiteral("Not Used:"));
    QCOMPARE(panel.ram_size_label->text(), QStringLiteral("Not Used:"));

    panel.set_console(MD);
    for (QComboBox* combo :
         {panel.mmc_combo, panel.rom_combo, panel.ram_type_combo, panel.ram_size_combo}) {
        QVERIFY(combo->isEnabled());
    }
    QCOMPARE(items(panel.mmc_combo), (QStringList{"Normal", "Supter Street Fighter", "Homebrew"}));
    QCOMPARE(items(panel.ram_size_combo), (QStringList{"16 K", "32 K", "64 K", "128 K"}));
    QCOMPARE(panel.mmc_label->text(), QStringLiteral("MMC TYPE:"));
    QCOMPARE(panel.ram_size_label->text(), QStringLiteral("RAM SIZE:"));
}

void SettingsTest::check_boxes_stay_checked_and_disabled() {
    Settings panel;
    for (int console : {MD, SMS, SMS, MD}) {
        panel.set_console(console);
        for (QCheckBox* box : panel.check_boxes) {
            QVERIFY(box->isChecked());
            QVERIFY(!box->isEnabled());
            QCOMPARE(box->text(), QStringLiteral("Not Used       "));
        }
    }
}

// Presets from an identify run: a size in the list selects its row, any other changes nothing.
void SettingsTest::select_rom_size_data() {
    QTest::addColumn<int>("console");
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("rom_size");

    QTest::newRow("md hit") << int(MD) << 786432 << 5 << 786432;
    QTest::newRow("md last row") << int(MD) << 5242880 << 13 << 5242880;
    QTest::newRow("md miss") << int(MD) << 99792 << 0 << 131072;
    QTest::newRow("md size only sms offers") << int(MD) << 442368 << 0 << 131072;
    QTest::newRow("md end row value") << int(MD) << 0 << 0 << 131072;
    QTest::newRow("sms hit") << int(SMS) << 442368 << 5 << 442368;
    QTest::newRow("sms unsorted row") << int(SMS) << 131072 << 1 << 131072;
    QTest::newRow("sms last row") << int(SMS) << 16384 << 10 << 16384;
    QTest::newRow("sms miss") << int(SMS) << 5242880 << 0 << 262144;
}

void SettingsTest::select_rom_size() {
    QFETCH(int, console);
    QFETCH(int, size);
    QFETCH(int, position);
    QFETCH(int, rom_size);

    Settings panel;
    panel.set_console(console);
    panel.select_rom_size(size);
    QCOMPARE(panel.rom_combo->currentIndex(), position);
    QCOMPARE(panel.rom_size, rom_size);
}

void SettingsTest::programmatic_selection_runs_no_slot() {
    Settings panel;
    QSignalSpy activated(panel.rom_combo, QOverload<int>::of(&QComboBox::activated));
    panel.rom_combo->setCurrentIndex(9);
    panel.ram_size_combo->setCurrentIndex(3);
    QCOMPARE(panel.rom_size, 131072);
    QCOMPARE(panel.ram_size, 16384);

    panel.select_rom_size(786432);
    panel.set_console(SMS);
    panel.select_rom_size(49152);
    QCOMPARE(activated.count(), 0);
}

// Keyboard steps through a combo box the way a user does; each step is an activation.
void SettingsTest::user_activation_stores_the_row_value() {
    Settings panel;
    QTest::keyClick(panel.rom_combo, Qt::Key_End);
    QCOMPARE(panel.rom_combo->currentText(), QStringLiteral("5120 Kbytes"));
    QCOMPARE(panel.rom_size, 5242880);
    QTest::keyClick(panel.mmc_combo, Qt::Key_Down);
    QCOMPARE(panel.mmc_type, 1);
    QTest::keyClick(panel.ram_type_combo, Qt::Key_Down);
    QCOMPARE(panel.ram_type, 1);
    QTest::keyClick(panel.ram_size_combo, Qt::Key_Down);
    QTest::keyClick(panel.ram_size_combo, Qt::Key_Down);
    QCOMPARE(panel.ram_size, 65536);

    panel.set_console(SMS);
    QTest::keyClick(panel.rom_combo, Qt::Key_Down);
    QCOMPARE(panel.rom_combo->currentText(), QStringLiteral("128 Kbytes"));
    QCOMPARE(panel.rom_size, 131072);
    emit panel.rom_combo->activated(7);
    QCOMPARE(panel.rom_size, 49152);
}

void SettingsTest::console_change_rebuilds_and_same_console_keeps_choice() {
    Settings panel;
    panel.rom_combo->setCurrentIndex(9);
    emit panel.rom_combo->activated(9);
    QCOMPARE(panel.rom_size, 2097152);

    // The active console again keeps the user's choice.
    panel.set_console(MD);
    QCOMPARE(panel.rom_combo->currentText(), QStringLiteral("2048 Kbytes"));
    QCOMPARE(panel.rom_size, 2097152);

    panel.set_console(SMS);
    panel.set_console(MD);
    QCOMPARE(panel.rom_combo->currentText(), QStringLiteral("128 Kbytes"));
    QCOMPARE(panel.rom_combo->count(), 14);
    QCOMPARE(panel.rom_size, 131072);
}

void SettingsTest::table_scan_stops_at_end_row_or_row_limit() {
    QCOMPARE(kestrel::setting_rows(kestrel::sms_not_used), 1);
    QCOMPARE(kestrel::setting_rows(kestrel::md_rom_sizes), 14);

    std::vector<kestrel::SettingEntry> endless(300, kestrel::SettingEntry{0, 1, "row"});
    QCOMPARE(kestrel::setting_rows(endless.data()), kestrel::kMaxSettingRows);

    std::vector<kestrel::SettingEntry> early_end(300, kestrel::SettingEntry{0, 1, "row"});
    early_end[3] = kestrel::SettingEntry{-1, 0, "END"};
    QCOMPARE(kestrel::setting_rows(early_end.data()), 3);
}

QTEST_MAIN(SettingsTest)
#include "settings_test.moc"
