// Read SRAM, Write SRAM and Flash on the dump tab: the real tab and save-memory job against
// the simulated dumper's save memory, with the file and confirmation questions answered by
// a stand-in for the dialogs.

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include "jobs/save_memory_job.h"
#include "operations/saves/save_layout.h"
#include "operations/saves/save_vault.h"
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
    QStringList questions;      // every question asked, in order
    std::vector<bool> answers;  // the answers to give in order; `confirm` once they run out

    QString read_path(QWidget*, const QString& proposed_name, const QString& file_filter) override {
        proposed = proposed_name;
        filter = file_filter;
        return path;
    }
    QString start_folder;
    QString write_path(QWidget*, const QString& folder, const QString& file_filter) override {
        start_folder = folder;
        filter = file_filter;
        return path;
    }
    bool confirm_write(QWidget*, const QString& asked) override {
        question = asked;
        questions << asked;
        if (answers.empty())
            return confirm;
        const bool answer = answers.front();
        answers.erase(answers.begin());
        return answer;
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
        QCOMPARE(QFileInfo(prompts_->proposed).fileName(), QStringLiteral("save.srm"));
        // The cartridge's header declares no save memory: RAM SIZE stands in, and the log
        // says so; the save is named by the SHA-1 of its own bytes, whatever the layout.
        QVERIFY(log_lines(tab->console)
                    .contains(QStringLiteral("The header declares no save memory.")));
        QVERIFY(log_lines(tab->console)
                    .contains(QStringLiteral("RAM SIZE stands in: 16384 bytes at 0x200001.")));
        QVERIFY(log_lines(tab->console)
                    .contains(QStringLiteral("Save SHA-1: ") +
                              QString::fromStdString(kestrel::save_sha1(save))));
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
        // The two saves named apart: the one kept, the one written.
        QVERIFY(log_lines(tab->console)
                    .contains(QStringLiteral("Kept save SHA-1: ") +
                              QString::fromStdString(kestrel::save_sha1(old_save))));
        QVERIFY(log_lines(tab->console)
                    .contains(QStringLiteral("Written save SHA-1: ") +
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

    // Both save dialogs start where the last save file was chosen, in this window and the
    // next one.
    void the_save_dialogs_start_in_the_last_save_folder() {
        QTemporaryDir folder;
        SimDevice device(kestrel::sim::Console::SMS, save_pattern(256 * 1024, 5));
        device.dumper.set_save_memory({8 * 1024, 0, kestrel::sim::SaveLanes::Odd},
                                      save_pattern(8 * 1024, 9));
        auto tab = make_tab();
        tab->select_console(kestrel::SMS);
        prompts_->path = folder.filePath(QStringLiteral("first.sav"));
        QVERIFY(press_and_wait(*tab, 3));
        prompts_->path.clear();
        QTest::mouseClick(tab->buttons[3], Qt::LeftButton);
        QCOMPARE(prompts_->proposed, folder.filePath(QStringLiteral("save.sav")));
        QTest::mouseClick(tab->buttons[4], Qt::LeftButton);
        QCOMPARE(prompts_->start_folder, folder.path());
        auto next = make_tab();
        QTest::mouseClick(next->buttons[4], Qt::LeftButton);
        QCOMPARE(prompts_->start_folder, folder.path());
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

    // Write to cartridge of a version of another game: the first question names the
    // version's game; the run reads the cartridge's header, names both games and writes
    // nothing; the second question names both, and only a yes to it writes.
    void write_to_cartridge_refuses_another_games_version_until_confirmed() {
        Bytes rom = save_pattern(256 * 1024, 5);
        const char signature[] = "TMR SEGA";
        std::copy(signature, signature + 8, rom.begin() + 0x7FF0);
        const std::uint8_t header[] = {0x34, 0x12, 0x58, 0x70, 0x00, 0x4F};  // product 7058
        std::copy(std::begin(header), std::end(header), rom.begin() + 0x7FFA);
        SimDevice device(kestrel::sim::Console::SMS, rom);
        const Bytes cartridge_save = save_pattern(32 * 1024, 1);
        device.dumper.set_save_memory({cartridge_save.size(), 0, kestrel::sim::SaveLanes::Odd},
                                      cartridge_save);
        kestrel::SaveGame other;
        other.console = kestrel::Console::SMS;
        other.lanes = kestrel::SaveLanes::Sms;
        other.name = "Phantasy Star (USA, Europe) (Rev 1)";
        other.serial = "9500";
        other.checksum = "0xbeef";
        const Bytes other_save = save_pattern(32 * 1024, 99);
        const kestrel::SaveVault vault(kestrel::default_save_vault_folder());
        const auto version = vault.store(other, other_save, kestrel::kSourceCartridge);
        QVERIFY(version.has_value());
        const QString id = QString::fromStdString(version->id);
        auto tab = make_tab();
        tab->select_console(kestrel::SMS);
        // The cartridge's saves kept before a write, in the vault the earlier cases share.
        const auto backups = [&vault] {
            std::size_t kept = 0;
            for (const kestrel::SaveVersion& v : vault.versions().versions)
                kept += v.source == kestrel::kSourceBeforeWrite;
            return kept;
        };
        const std::size_t backups_before = backups();

        for (const bool write_anyway : {false, true}) {
            prompts_->questions.clear();
            prompts_->answers = {true, write_anyway};
            const int lines = log_lines(tab->console).size();
            tab->write_save_version(id);
            const QString last =
                write_anyway ? QStringLiteral(">Success!") : QStringLiteral("Write SRAM canceled.");
            QVERIFY(QTest::qWaitFor(
                [&] { return log_lines(tab->console).mid(lines).contains(last); }, kJobTimeoutMs));
            const QStringList run = log_lines(tab->console).mid(lines);
            QCOMPARE(prompts_->questions.size(), 2);
            QVERIFY(prompts_->questions[0].contains(id));
            QVERIFY(prompts_->questions[0].contains(QStringLiteral("Phantasy Star (USA, Europe)")));
            QVERIFY(prompts_->questions[1].contains(QStringLiteral("7058")));
            QVERIFY(prompts_->questions[1].contains(QStringLiteral("Phantasy Star (USA, Europe)")));
            QVERIFY(run.contains(QStringLiteral("Cartridge in the dumper: 7058")));
            QVERIFY(
                run.contains(QStringLiteral("The save is not of the cartridge in the dumper; "
                                            "nothing was written.")));
            QVERIFY(run.contains(QStringLiteral(">Operation failure.")));
            if (!write_anyway) {
                QVERIFY(device.dumper.save_memory() == cartridge_save);
                QCOMPARE(backups(), backups_before);
            } else {
                QVERIFY(run.contains(
                    QStringLiteral("Writing the save of another game, as confirmed.")));
                QVERIFY(device.dumper.save_memory() == other_save);
                QCOMPARE(backups(), backups_before + 1);
            }
        }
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
