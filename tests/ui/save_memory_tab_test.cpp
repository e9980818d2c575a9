// Read SRAM, Write SRAM and Flash on the dump tab: the real tab and save-memory job against
// the simulated dumper's save memory, with the file and confirmation questions answered by
// a stand-in for the dialogs.

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "jobs/save_memory_job.h"
#include "operations/save_layout.h"
#include "operations/save_vault.h"
#include "tests/ui/log_view.h"
#include "tests/ui/sim_device.h"
#include "tests/ui/window_home.h"
#include "ui/console.h"
#include "ui/console_type.h"
#include "ui/save_memory_prompts.h"
#include "ui/tab_gui.h"

using kestrel::uitest::log_lines;
using kestrel::uitest::SimDevice;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr int kJobTimeoutMs = 30000;
constexpr std::size_t kSaveBytes = 16 * 1024;  // the panel's RAM SIZE at start

// Answers as the test says and remembers what was asked.
class AnsweredPrompts : public SaveMemoryPrompts {
  public:
    QString path;
    bool confirm = true;
    QString proposed;
    QString filter;
    QString question;

    QString read_path(QWidget*, const QString& proposed_name, const QString& file_filter) override {
        proposed = proposed_name;
        filter = file_filter;
        return path;
    }
    QString write_path(QWidget*, const QString& file_filter) override {
        filter = file_filter;
        return path;
    }
    bool confirm_write(QWidget*, const QString& asked) override {
        question = asked;
        return confirm;
    }
};

Bytes save_pattern(std::size_t size, unsigned seed) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 131 + seed) ^ (i >> 8));
    return bytes;
}

Bytes file_bytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    return Bytes(data.begin(), data.end());
}

void write_bytes(const QString& path, const Bytes& bytes) {
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

}  // namespace

class SaveMemoryTabTest : public QObject {
    Q_OBJECT

  private:
    std::unique_ptr<kestrel::uitest::WindowHome> home_;
    // The tab with its answers; the prompts stay owned by the tab.
    AnsweredPrompts* prompts_ = nullptr;
    std::unique_ptr<TabGui> make_tab() {
        auto tab = std::make_unique<TabGui>();
        auto prompts = std::make_unique<AnsweredPrompts>();
        prompts_ = prompts.get();
        tab->set_save_memory_prompts(std::move(prompts));
        return tab;
    }
    // Presses a button and waits for the result line.
    static bool press_and_wait(TabGui& tab, int button) {
        const int lines = log_lines(tab.console).size();
        QTest::mouseClick(tab.buttons[button], Qt::LeftButton);
        return QTest::qWaitFor(
            [&] {
                const QStringList now = log_lines(tab.console).mid(lines);
                return now.contains(QStringLiteral(">Success!")) ||
                       now.contains(QStringLiteral(">Operation failure."));
            },
            kJobTimeoutMs);
    }

  private slots:
    // The remembered layout goes to a settings file of the test's own.
    void initTestCase() { home_ = std::make_unique<kestrel::uitest::WindowHome>(); }

    void read_sram_gives_the_save_memory_in_the_chosen_layout_data() {
        QTest::addColumn<int>("row");
        QTest::addColumn<int>("layout");
        QTest::newRow("bus view") << 0 << static_cast<int>(kestrel::SaveLayout::OddBytes);
        QTest::newRow("packed") << 1 << static_cast<int>(kestrel::SaveLayout::Packed);
        QTest::newRow("doubled") << 2 << static_cast<int>(kestrel::SaveLayout::Doubled);
        QTest::newRow("padded") << 3 << static_cast<int>(kestrel::SaveLayout::DoubledPadded);
    }
    void read_sram_gives_the_save_memory_in_the_chosen_layout() {
        QFETCH(int, row);
        QFETCH(int, layout);
        QTemporaryDir folder;
        SimDevice device(kestrel::sim::Console::MD, save_pattern(128 * 1024, 5));
        const Bytes save = save_pattern(kSaveBytes, 77);
        device.dumper.set_save_memory({kSaveBytes, 0x200001, kestrel::sim::SaveLanes::Odd}, save);
        auto tab = make_tab();
        tab->save_layout_combo->setCurrentIndex(row);
        prompts_->path = folder.filePath(QStringLiteral("game.srm"));

        QVERIFY(press_and_wait(*tab, 3));
        QVERIFY2(log_lines(tab->console).contains(QStringLiteral(">Success!")),
                 qPrintable(tab->console->toPlainText()));
        QCOMPARE(prompts_->proposed, QStringLiteral("save.srm"));
        QVERIFY(file_bytes(prompts_->path) ==
                kestrel::encode_save(save, static_cast<kestrel::SaveLayout>(layout),
                                     {kSaveBytes, kestrel::SaveLanes::Odd}));
        QVERIFY(tab->buttons[3]->isEnabled());
    }

    void write_sram_then_read_sram_gives_the_written_save() {
        QTemporaryDir folder;
        SimDevice device(kestrel::sim::Console::SMS, save_pattern(256 * 1024, 5));
        const Bytes old_save = save_pattern(32 * 1024, 1);
        const Bytes new_save = save_pattern(32 * 1024, 200);
        device.dumper.set_save_memory({old_save.size(), 0, kestrel::sim::SaveLanes::Odd}, old_save);
        auto tab = make_tab();
        tab->select_console(kestrel::SMS);
        const QString changed = folder.filePath(QStringLiteral("changed.sav"));
        write_bytes(changed, new_save);
        prompts_->path = changed;

        QVERIFY(press_and_wait(*tab, 4));
        QVERIFY2(log_lines(tab->console).contains(QStringLiteral(">Success!")),
                 qPrintable(tab->console->toPlainText()));
        QVERIFY(prompts_->question.contains(changed));
        QVERIFY(prompts_->question.contains(QStringLiteral("Master System")));
        QVERIFY(device.dumper.save_memory() == new_save);
        // The cartridge's save went into the vault of the test's data folder first.
        const kestrel::SaveVault vault(kestrel::default_save_vault_folder());
        std::vector<kestrel::SaveVersion> kept;
        for (const kestrel::SaveVersion& version : vault.versions().versions) {
            if (version.source == kestrel::kSourceBeforeWrite)
                kept.push_back(version);
        }
        QCOMPARE(kept.size(), std::size_t{1});
        QVERIFY(vault.bytes_of(kept[0]) == old_save);
        QVERIFY(log_lines(tab->console)
                    .contains(QStringLiteral("Save SHA-1: ") +
                              QString::fromStdString(kestrel::save_sha1(new_save))));

        prompts_->path = folder.filePath(QStringLiteral("read.sav"));
        QVERIFY(press_and_wait(*tab, 3));
        QVERIFY(file_bytes(prompts_->path) == new_save);
    }

    // Files as emulators write them: cut short, filled up; data past the RAM, refused.
    void write_sram_fills_a_cut_file_and_refuses_data_past_the_ram() {
        QTemporaryDir folder;
        SimDevice device(kestrel::sim::Console::SMS, save_pattern(256 * 1024, 5));
        const Bytes old_save = save_pattern(8 * 1024, 1);
        device.dumper.set_save_memory({old_save.size(), 0, kestrel::sim::SaveLanes::Odd}, old_save);
        auto tab = make_tab();
        tab->select_console(kestrel::SMS);

        prompts_->path = folder.filePath(QStringLiteral("bigger.sav"));
        write_bytes(prompts_->path, save_pattern(16 * 1024, 7));
        QVERIFY(press_and_wait(*tab, 4));
        QVERIFY2(log_lines(tab->console)
                         .filter(QStringLiteral("hold data that writing would lose"))
                         .size() == 1,
                 qPrintable(tab->console->toPlainText()));
        QVERIFY(device.dumper.save_memory() == old_save);

        Bytes cut = save_pattern(5000, 200);
        prompts_->path = folder.filePath(QStringLiteral("cut.sav"));
        write_bytes(prompts_->path, cut);
        QVERIFY(press_and_wait(*tab, 4));
        QVERIFY2(
            log_lines(tab->console)
                .contains(QStringLiteral("The file was cut short: 3192 bytes filled with 0xFF.")),
            qPrintable(tab->console->toPlainText()));
        cut.resize(8 * 1024, 0xFF);
        QVERIFY(device.dumper.save_memory() == cut);
    }

    void write_sram_declined_writes_nothing() {
        QTemporaryDir folder;
        SimDevice device(kestrel::sim::Console::MD, save_pattern(128 * 1024, 5));
        const Bytes save = save_pattern(kSaveBytes, 3);
        device.dumper.set_save_memory({kSaveBytes, 0x200001, kestrel::sim::SaveLanes::Odd}, save);
        auto tab = make_tab();
        prompts_->path = folder.filePath(QStringLiteral("other.srm"));
        write_bytes(prompts_->path, save_pattern(kSaveBytes, 9));
        prompts_->confirm = false;
        QTest::mouseClick(tab->buttons[4], Qt::LeftButton);
        QVERIFY(!tab->save_memory_job->isRunning());
        QVERIFY(tab->buttons[4]->isEnabled());
        QVERIFY(log_lines(tab->console).contains(QStringLiteral("Write SRAM canceled.")));
        QVERIFY(device.dumper.commands().empty());
        QVERIFY(device.dumper.save_memory() == save);
    }

    void flash_says_it_is_not_offered() {
        auto tab = make_tab();
        QTest::mouseClick(tab->buttons[2], Qt::LeftButton);
        QCOMPARE(log_lines(tab->console).last(),
                 QStringLiteral("Writing flash cartridges is not offered."));
    }

    // The bus view until the user chooses; a layout stored before keeps its number.
    void the_bus_view_is_the_default_and_a_stored_choice_stays() {
        QSettings().remove(QStringLiteral("save_memory/md_layout"));
        QCOMPARE(make_tab()->save_layout_combo->currentData().toInt(),
                 static_cast<int>(kestrel::SaveLayout::OddBytes));
        QSettings().setValue(QStringLiteral("save_memory/md_layout"),
                             static_cast<int>(kestrel::SaveLayout::Packed));
        QCOMPARE(make_tab()->save_layout_combo->currentData().toInt(),
                 static_cast<int>(kestrel::SaveLayout::Packed));
        QVERIFY(make_tab()->save_layout_combo->currentText().startsWith(
            QStringLiteral("BlastEm, ares")));
    }

    void the_layout_is_remembered_for_the_next_window() {
        for (int row : {2, 0}) {
            {
                auto tab = make_tab();
                // The user's choice arrives as "activated", as from the mouse or keyboard.
                tab->save_layout_combo->setCurrentIndex(row);
                emit tab->save_layout_combo->activated(row);
            }
            QCOMPARE(make_tab()->save_layout_combo->currentIndex(), row);
        }
    }
};

QTEST_MAIN(SaveMemoryTabTest)
#include "save_memory_tab_test.moc"
