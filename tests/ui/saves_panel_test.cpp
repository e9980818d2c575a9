// The Saves tab on the offscreen platform, over a save vault in the test's own data folder
// and emulator homes of its own: games and their versions newest first, Export to an
// emulator's own save file (the save there kept first), Import from a file, the emulators
// found installed listed first, Open folder, and Write to cartridge through the window's
// Write SRAM into the simulated dumper's save memory.

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>
#include <memory>

#include "app/tab_dialog.h"
#include "operations/saves/save_layout.h"
#include "operations/saves/save_vault.h"
#include "tests/ui/log_view.h"
#include "tests/ui/sim_device.h"
#include "tests/ui/window_home.h"
#include "ui/console.h"
#include "ui/console_type.h"
#include "ui/save_memory_prompts.h"
#include "ui/save_transfer_prompts.h"
#include "ui/saves_panel.h"
#include "ui/tab_gui.h"

using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr std::uint32_t kSaveBytes = 8 * 1024;

Bytes pattern(std::size_t size, unsigned seed) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>((i * 37 + seed) ^ (i >> 7));
    return bytes;
}

Bytes file_bytes(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray data = file.readAll();
    return Bytes(data.begin(), data.end());
}

bool write_bytes(const QString& path, const Bytes& bytes) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    return file.open(QIODevice::WriteOnly) &&
           file.write(reinterpret_cast<const char*>(bytes.data()),
                      static_cast<qint64>(bytes.size())) == static_cast<qint64>(bytes.size());
}

kestrel::SaveGame md_game(const std::string& name, const QString& rom = QString()) {
    kestrel::SaveGame game;
    game.console = kestrel::Console::MD;
    game.name = name;
    game.rom_path = rom.toStdString();
    game.lanes = kestrel::SaveLanes::Odd;
    return game;
}

// Answers as the test says and remembers what was asked.
class AnsweredTransferPrompts : public SaveTransferPrompts {
  public:
    QString file;
    QString rom;
    QString asked_rom_for;
    QString proposed;
    QString export_path(QWidget*, const QString& proposed_path, const QString&) override {
        proposed = proposed_path;
        return file;
    }
    QString import_path(QWidget*, const QString&, const QString&) override { return file; }
    QString rom_path(QWidget*, const QString& emulator) override {
        asked_rom_for = emulator;
        return rom;
    }
};

class ConfirmingPrompts : public SaveMemoryPrompts {
  public:
    QString question;
    QString read_path(QWidget*, const QString&, const QString&) override { return QString(); }
    QString write_path(QWidget*, const QString&, const QString&) override { return QString(); }
    bool confirm_write(QWidget*, const QString& asked) override {
        question = asked;
        return true;
    }
};

// Environment variables set for the test and put back as they were.
class Environment {
  public:
    void set(const char* name, const QString& value) {
        if (!saved_.contains(name))
            saved_.insert(name, qEnvironmentVariableIsSet(name) ? qgetenv(name) : QByteArray());
        if (!was_set_.contains(name))
            was_set_.insert(name, qEnvironmentVariableIsSet(name));
        qputenv(name, QFile::encodeName(value));
    }
    void unset(const char* name) {
        if (!saved_.contains(name)) {
            saved_.insert(name, qgetenv(name));
            was_set_.insert(name, qEnvironmentVariableIsSet(name));
        }
        qunsetenv(name);
    }
    ~Environment() {
        for (auto it = saved_.cbegin(); it != saved_.cend(); ++it) {
            if (was_set_.value(it.key()))
                qputenv(it.key().constData(), it.value());
            else
                qunsetenv(it.key().constData());
        }
    }

  private:
    QMap<QByteArray, QByteArray> saved_;
    QMap<QByteArray, bool> was_set_;
};

QStringList row_texts(const QTreeWidgetItem* item) {
    QStringList texts;
    for (int column = 0; column < item->columnCount(); ++column)
        texts << item->text(column);
    return texts;
}

}  // namespace

class SavesPanelTest : public QObject {
    Q_OBJECT
  private slots:
    void init();
    void cleanup();
    void lists_games_and_their_versions_newest_first();
    void export_to_mednafen_keeps_the_save_it_replaces();
    void import_from_a_file_adds_a_version();
    void the_emulators_found_installed_come_first();
    void open_folder_asks_for_the_games_folder();
    void write_to_cartridge_writes_the_version_through_write_sram();

  private:
    std::unique_ptr<kestrel::uitest::WindowHome> home_;
    std::unique_ptr<Environment> environment_;
    QString emulators_;  // the emulators' homes
    std::unique_ptr<SavesPanel> make_panel(AnsweredTransferPrompts** prompts) {
        auto panel = std::make_unique<SavesPanel>();
        auto answers = std::make_unique<AnsweredTransferPrompts>();
        *prompts = answers.get();
        panel->set_prompts(std::move(answers));
        panel->show();
        if (!QTest::qWaitForWindowExposed(panel.get()))
            return nullptr;
        return panel;
    }
};

void SavesPanelTest::init() {
    home_ = std::make_unique<kestrel::uitest::WindowHome>();
    environment_ = std::make_unique<Environment>();
    emulators_ = home_->path() + QStringLiteral("/emulators");
    // Every emulator looks for its folders in the test's home, where none is yet.
    environment_->set("HOME", emulators_ + QStringLiteral("/home"));
    environment_->set("USERPROFILE", emulators_ + QStringLiteral("/home"));
    environment_->set("XDG_CONFIG_HOME", emulators_ + QStringLiteral("/config"));
    environment_->set("APPDATA", emulators_ + QStringLiteral("/roaming"));
    environment_->set("LOCALAPPDATA", emulators_ + QStringLiteral("/local"));
    environment_->unset("MEDNAFEN_HOME");
}

void SavesPanelTest::cleanup() {
    environment_.reset();
    home_.reset();
}

void SavesPanelTest::lists_games_and_their_versions_newest_first() {
    const kestrel::SaveVault vault(kestrel::default_save_vault_folder());
    const Bytes first = pattern(kSaveBytes, 1);
    const Bytes second = pattern(kSaveBytes, 2);
    const Bytes sms = pattern(kSaveBytes, 3);
    QVERIFY(vault.store(md_game("Alpha"), first, kestrel::kSourceCartridge));
    kestrel::SaveGame sms_game;
    sms_game.console = kestrel::Console::SMS;
    sms_game.name = "Beta";
    sms_game.lanes = kestrel::SaveLanes::Sms;
    QVERIFY(vault.store(sms_game, sms, kestrel::kSourceCartridge));
    QVERIFY(vault.store(md_game("Alpha"), second, kestrel::kSourceBeforeWrite, {}, 3));
    const std::vector<kestrel::SaveVersion> stored = vault.versions().versions;
    QCOMPARE(stored.size(), std::size_t{3});

    AnsweredTransferPrompts* prompts = nullptr;
    auto panel = make_panel(&prompts);
    QVERIFY(panel);
    QCOMPARE(panel->game_list->topLevelItemCount(), 2);
    QCOMPARE(row_texts(panel->game_list->topLevelItem(0)), (QStringList{"Alpha", "MD", "2"}));
    QCOMPARE(row_texts(panel->game_list->topLevelItem(1)), (QStringList{"Beta", "SMS", "1"}));
    // The newest game is selected, its versions newest first.
    QCOMPARE(panel->version_list->topLevelItemCount(), 2);
    const QString size = QStringLiteral("%1 bytes").arg(kSaveBytes);
    QCOMPARE(row_texts(panel->version_list->topLevelItem(0)),
             (QStringList{QString::fromStdString(stored[0].time), "before_write", size,
                          QString::fromStdString(kestrel::save_sha1(second)),
                          "unstable (3 bytes unsettled)"}));
    QCOMPARE(row_texts(panel->version_list->topLevelItem(1)),
             (QStringList{QString::fromStdString(stored[2].time), "cartridge", size,
                          QString::fromStdString(kestrel::save_sha1(first)), ""}));
    QCOMPARE(panel->selected_version(), QString::fromStdString(stored[0].id));

    QSignalSpy written(panel.get(), &SavesPanel::write_version);
    QTest::mouseClick(panel->write_button, Qt::LeftButton);
    panel->select_game(1);
    QCOMPARE(panel->version_list->topLevelItemCount(), 1);
    QTest::mouseClick(panel->write_button, Qt::LeftButton);
    QCOMPARE(written.count(), 2);
    QCOMPARE(written.at(0).at(0).toString(), QString::fromStdString(stored[0].id));
    QCOMPARE(written.at(0).at(1).toInt(), int{kestrel::MD});
    QCOMPARE(written.at(1).at(0).toString(), QString::fromStdString(stored[1].id));
    QCOMPARE(written.at(1).at(1).toInt(), int{kestrel::SMS});
}

// mednafen's "<ROM name>.sav" is there: it is kept in the vault before the export replaces
// it with the version in mednafen's bus view. The dump history knows no ROM: the tab asks.
void SavesPanelTest::export_to_mednafen_keeps_the_save_it_replaces() {
    const QString mednafen = emulators_ + QStringLiteral("/mednafen");
    environment_->set("MEDNAFEN_HOME", mednafen);
    const QString rom = home_->path() + QStringLiteral("/roms/Alpha.md");
    QVERIFY(write_bytes(rom, pattern(128 * 1024, 9)));
    const QString there = mednafen + QStringLiteral("/sav/Alpha.sav");
    const kestrel::SaveShape shape{kSaveBytes, kestrel::SaveLanes::Odd};
    const Bytes old_save = pattern(kSaveBytes, 40);
    QVERIFY(
        write_bytes(there, kestrel::encode_save(old_save, kestrel::SaveLayout::OddBytes, shape)));
    const kestrel::SaveVault vault(kestrel::default_save_vault_folder());
    const Bytes save = pattern(kSaveBytes, 41);
    const auto version = vault.store(md_game("Alpha"), save, kestrel::kSourceCartridge);
    QVERIFY(version);

    AnsweredTransferPrompts* prompts = nullptr;
    auto panel = make_panel(&prompts);
    QVERIFY(panel);
    prompts->rom = rom;
    panel->export_to(QStringLiteral("mednafen"));
    QCOMPARE(prompts->asked_rom_for, QStringLiteral("mednafen"));
    QVERIFY(file_bytes(there) == kestrel::encode_save(save, kestrel::SaveLayout::OddBytes, shape));
    const std::vector<kestrel::SaveVersion> versions = vault.versions().versions;
    QCOMPARE(versions.size(), std::size_t{2});
    QCOMPARE(versions[0].source, std::string("import:mednafen"));
    QVERIFY(vault.bytes_of(versions[0]) == old_save);
    QVERIFY2(panel->note_label->text().startsWith(
                 QStringLiteral("Kept first: the save that was there, as version ") +
                 QString::fromStdString(versions[0].id)),
             qPrintable(panel->note_label->text()));
    QVERIFY(panel->note_label->text().contains(QStringLiteral("Exported version ") +
                                               QString::fromStdString(version->id)));
    // The list shows the kept save at once.
    QCOMPARE(panel->version_list->topLevelItem(0)->text(1), QStringLiteral("import:mednafen"));

    // Declining the ROM question changes nothing.
    prompts->rom.clear();
    panel->export_to(QStringLiteral("blastem"));
    QCOMPARE(vault.versions().versions.size(), std::size_t{2});
}

void SavesPanelTest::import_from_a_file_adds_a_version() {
    const kestrel::SaveVault vault(kestrel::default_save_vault_folder());
    QVERIFY(vault.store(md_game("Alpha"), pattern(kSaveBytes, 1), kestrel::kSourceCartridge));
    const Bytes played = pattern(kSaveBytes, 50);
    const QString file = home_->path() + QStringLiteral("/played/Alpha.srm");
    QVERIFY(write_bytes(file, kestrel::encode_save(played, kestrel::SaveLayout::OddBytes,
                                                   {kSaveBytes, kestrel::SaveLanes::Odd})));
    AnsweredTransferPrompts* prompts = nullptr;
    auto panel = make_panel(&prompts);
    QVERIFY(panel);
    prompts->file = file;
    panel->import_from(QString());
    const std::vector<kestrel::SaveVersion> versions = vault.versions().versions;
    QCOMPARE(versions.size(), std::size_t{2});
    QCOMPARE(versions[0].source, std::string("file"));
    QVERIFY(vault.bytes_of(versions[0]) == played);
    QCOMPARE(panel->version_list->topLevelItemCount(), 2);
    QCOMPARE(panel->version_list->topLevelItem(0)->text(3),
             QString::fromStdString(kestrel::save_sha1(played)));
    QVERIFY2(panel->note_label->text().contains(QStringLiteral("Read as: bus view")),
             qPrintable(panel->note_label->text()));

    // A file that fits no layout of the save memory (larger than the largest, with data
    // all through) is said so and kept nowhere.
    QVERIFY(write_bytes(file, pattern(100 * 1024, 3)));
    panel->import_from(QString());
    QCOMPARE(vault.versions().versions.size(), std::size_t{2});
    QVERIFY(panel->note_label->text().contains(QStringLiteral("fits no layout")));
}

void SavesPanelTest::the_emulators_found_installed_come_first() {
    const kestrel::SaveVault vault(kestrel::default_save_vault_folder());
    QVERIFY(vault.store(md_game("Alpha"), pattern(kSaveBytes, 1), kestrel::kSourceCartridge));
#ifdef _WIN32
    const QString blastem = emulators_ + QStringLiteral("/local/blastem");
#else
    const QString blastem = qEnvironmentVariable("XDG_DATA_HOME") + QStringLiteral("/blastem");
#endif
    QVERIFY(QDir().mkpath(blastem));
    // RetroArch's program in a folder of PATH, its own folder missing: found as well.
    QTemporaryDir programs;
    QVERIFY(programs.isValid());
#ifdef _WIN32
    QFile program(programs.filePath(QStringLiteral("retroarch.exe")));
#else
    QFile program(programs.filePath(QStringLiteral("retroarch")));
#endif
    QVERIFY(program.open(QIODevice::WriteOnly));
    program.close();
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QDir::toNativeSeparators(programs.path()).toLocal8Bit());
    AnsweredTransferPrompts* prompts = nullptr;
    auto panel = make_panel(&prompts);
    QVERIFY(panel);
    // Debian's mednafen is in /usr/games, which is looked in whatever PATH says.
#ifdef _WIN32
    const bool mednafen = false;
#else
    const bool mednafen = QFileInfo::exists(QStringLiteral("/usr/games/mednafen"));
#endif
    const QStringList expected =
        mednafen
            ? QStringList{"mednafen", "retroarch", "blastem", "ares (not found)", "", "File..."}
            : QStringList{"retroarch",        "blastem", "mednafen (not found)",
                          "ares (not found)", "",        "File..."};
    for (QToolButton* button : {panel->export_button, panel->import_button}) {
        QMenu* menu = button->menu();
        emit menu->aboutToShow();
        QStringList texts;
        for (QAction* action : menu->actions())
            texts << action->text();
        QCOMPARE(texts, expected);
    }
    qputenv("PATH", path);
}

void SavesPanelTest::open_folder_asks_for_the_games_folder() {
    const kestrel::SaveVault vault(kestrel::default_save_vault_folder());
    const auto version =
        vault.store(md_game("Alpha"), pattern(kSaveBytes, 1), kestrel::kSourceCartridge);
    QVERIFY(version);
    AnsweredTransferPrompts* prompts = nullptr;
    auto panel = make_panel(&prompts);
    QVERIFY(panel);
    QSignalSpy opened(panel.get(), &SavesPanel::open_folder);
    QTest::mouseClick(panel->folder_button, Qt::LeftButton);
    QCOMPARE(opened.count(), 1);
    QCOMPARE(QDir(opened.at(0).at(0).toString()).canonicalPath(),
             QDir(QString::fromStdString(vault.file_of(*version).parent_path().u8string()))
                 .canonicalPath());
}

// The window: the version goes to the simulated cartridge through Write SRAM, which keeps
// the cartridge's own save as a before_write version first.
void SavesPanelTest::write_to_cartridge_writes_the_version_through_write_sram() {
    kestrel::uitest::SimDevice device(kestrel::sim::Console::SMS,
                                      kestrel::uitest::patterned_rom(256 * 1024));
    const Bytes on_cartridge = pattern(kSaveBytes, 60);
    device.dumper.set_save_memory({kSaveBytes, 0, kestrel::sim::SaveLanes::Odd}, on_cartridge);
    const kestrel::SaveVault vault(kestrel::default_save_vault_folder());
    kestrel::SaveGame game;
    game.console = kestrel::Console::SMS;
    game.name = "Gamma";
    game.lanes = kestrel::SaveLanes::Sms;
    const Bytes save = pattern(kSaveBytes, 61);
    const auto version = vault.store(game, save, kestrel::kSourceFile);
    QVERIFY(version);

    TabDialog window;
    auto* dump_tab = qobject_cast<TabGui*>(window.tabs->widget(0));
    QVERIFY(dump_tab);
    auto confirming = std::make_unique<ConfirmingPrompts>();
    ConfirmingPrompts* prompts = confirming.get();
    dump_tab->set_save_memory_prompts(std::move(confirming));
    window.show();
    window.tabs->setCurrentWidget(window.saves_panel);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(window.saves_panel->selected_version(), QString::fromStdString(version->id));
    QTest::mouseClick(window.saves_panel->write_button, Qt::LeftButton);
    // The dump tab comes into view, on the save's console, and asks first.
    QCOMPARE(window.tabs->currentIndex(), 0);
    QCOMPARE(dump_tab->console_type, int{kestrel::SMS});
    QVERIFY(prompts->question.contains(QString::fromStdString(version->id)));
    QVERIFY(QTest::qWaitFor(
        [&] {
            const QStringList lines = kestrel::uitest::log_lines(dump_tab->console);
            return lines.contains(QStringLiteral(">Success!")) ||
                   lines.contains(QStringLiteral(">Operation failure."));
        },
        30000));
    QVERIFY2(kestrel::uitest::log_lines(dump_tab->console).contains(QStringLiteral(">Success!")),
             qPrintable(dump_tab->console->toPlainText()));
    QVERIFY(device.dumper.save_memory() == save);
    const std::vector<kestrel::SaveVersion> versions = vault.versions().versions;
    QCOMPARE(versions[0].source, std::string("before_write"));
    QVERIFY(vault.bytes_of(versions[0]) == on_cartridge);
}

QTEST_MAIN(SavesPanelTest)
#include "saves_panel_test.moc"
