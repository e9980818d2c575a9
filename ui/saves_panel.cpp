#include "ui/saves_panel.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "jobs/job_texts.h"
#include "jobs/save_transfer_lines.h"
#include "operations/safe_file_name.h"
#include "operations/saves/emulator_save_place.h"
#include "operations/saves/save_transfer.h"
#include "ui/console_type.h"
#include "ui/save_folder.h"

namespace {

enum GameColumn { kGame, kConsole, kVersions, kGameColumnCount };
enum VersionColumn { kTime, kSource, kSize, kSha1, kUnstable, kVersionColumnCount };

// The game's vault folder on game rows, the version's id on version rows.
constexpr int kKeyRole = Qt::UserRole;

QString console_text(kestrel::Console console) {
    return console == kestrel::Console::SMS ? SavesPanel::tr("SMS") : SavesPanel::tr("MD");
}

// The index is a file anyone may have edited: its texts are shown escaped.
QString game_text(const kestrel::SaveVersion& version) {
    return version.game.name.empty() ? SavesPanel::tr("(unknown game)")
                                     : kestrel::shown_text(version.game.name);
}

QString unstable_text(const kestrel::SaveVersion& version) {
    if (!version.unstable)
        return QString();
    return version.unsettled_bytes == 1
               ? SavesPanel::tr("unstable (1 byte unsettled)")
               : SavesPanel::tr("unstable (%1 bytes unsettled)").arg(version.unsettled_bytes);
}

// The emulators, those that look installed first, each group in the fixed order.
std::vector<const kestrel::EmulatorSavePlace*> emulators_installed_first() {
    std::vector<const kestrel::EmulatorSavePlace*> places = kestrel::emulator_save_places();
    std::stable_partition(
        places.begin(), places.end(),
        [](const kestrel::EmulatorSavePlace* place) { return place->installed(); });
    return places;
}

// A path the user chose, as the core's file functions take it (UTF-8 on Windows).
std::filesystem::path path_of(const QString& chosen) {
    return std::filesystem::u8path(kestrel::file_system_path(chosen));
}

QString file_filter(kestrel::Console console) {
    return (console == kestrel::Console::MD ? SavesPanel::tr("MD save (*.srm)")
                                            : SavesPanel::tr("SMS save (*.sav)")) +
           SavesPanel::tr(";;All files (*)");
}

}  // namespace

SavesPanel::SavesPanel(QWidget* parent)
    : QWidget(parent), prompts_(std::make_unique<DialogSaveTransferPrompts>()) {
    // One cartridge, one game: versions that earlier runs kept under two names come together.
    kestrel::SaveVault(kestrel::default_save_vault_folder()).merge_split_games();
    game_list = new QTreeWidget;
    game_list->setColumnCount(kGameColumnCount);
    game_list->setHeaderLabels({tr("Game"), tr("Console"), tr("Versions")});
    game_list->setRootIsDecorated(false);
    game_list->setSelectionMode(QAbstractItemView::SingleSelection);

    version_list = new QTreeWidget;
    version_list->setColumnCount(kVersionColumnCount);
    version_list->setHeaderLabels(
        {tr("Time (UTC)"), tr("Source"), tr("Size"), tr("SHA-1"), tr("Unstable")});
    version_list->setRootIsDecorated(false);
    version_list->setSelectionMode(QAbstractItemView::SingleSelection);
    version_list->header()->setStretchLastSection(false);

    write_button = new QPushButton(tr("Write to cartridge"));
    export_button = new QToolButton;
    export_button->setText(tr("Export to ▸"));
    export_button->setPopupMode(QToolButton::InstantPopup);
    export_button->setMenu(new QMenu(export_button));
    import_button = new QToolButton;
    import_button->setText(tr("Import from ▸"));
    import_button->setPopupMode(QToolButton::InstantPopup);
    import_button->setMenu(new QMenu(import_button));
    folder_button = new QPushButton(tr("Open folder"));

    note_label = new QLabel;
    note_label->setWordWrap(true);
    note_label->setTextFormat(Qt::PlainText);
    note_label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    note_label->hide();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(write_button);
    buttons->addWidget(export_button);
    buttons->addWidget(import_button);
    buttons->addWidget(folder_button);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout;
    layout->addWidget(game_list, 1);
    layout->addWidget(version_list, 2);
    layout->addLayout(buttons);
    layout->addWidget(note_label);
    setLayout(layout);

    connect(game_list, &QTreeWidget::itemSelectionChanged, this, &SavesPanel::show_versions);
    connect(version_list, &QTreeWidget::itemSelectionChanged, this, &SavesPanel::update_buttons);
    connect(write_button, &QPushButton::clicked, this, [this] {
        if (const kestrel::SaveVersion* version = version_by_id(selected_version()))
            emit write_version(selected_version(), version->game.console == kestrel::Console::SMS
                                                       ? kestrel::SMS
                                                       : kestrel::MD);
    });
    // The menus are made as they open, so an emulator installed meanwhile shows as such.
    connect(export_button->menu(), &QMenu::aboutToShow, this,
            [this] { fill_menu(export_button->menu(), true); });
    connect(import_button->menu(), &QMenu::aboutToShow, this,
            [this] { fill_menu(import_button->menu(), false); });
    connect(folder_button, &QPushButton::clicked, this, [this] {
        const QString folder = selected_folder();
        if (folder.isEmpty())
            return;
        if (!QFileInfo(folder).isDir()) {
            folder_not_opened(folder);
            return;
        }
        emit open_folder(folder);
    });
    update_buttons();
}

SavesPanel::~SavesPanel() = default;

void SavesPanel::set_prompts(std::unique_ptr<SaveTransferPrompts> prompts) {
    prompts_ = std::move(prompts);
}

QString SavesPanel::selected_version() const {
    const QList<QTreeWidgetItem*> selected = version_list->selectedItems();
    return selected.isEmpty() ? QString() : selected.first()->data(kTime, kKeyRole).toString();
}

void SavesPanel::select_game(int row) {
    if (QTreeWidgetItem* item = game_list->topLevelItem(row))
        game_list->setCurrentItem(item);
}

const kestrel::SaveVersion* SavesPanel::version_by_id(const QString& id) const {
    for (const kestrel::SaveVersion& version : versions_) {
        if (QString::fromStdString(version.id) == id)
            return &version;
    }
    return nullptr;
}

QString SavesPanel::selected_folder() const {
    const QList<QTreeWidgetItem*> selected = game_list->selectedItems();
    if (selected.isEmpty())
        return QString();
    const std::filesystem::path vault = kestrel::default_save_vault_folder();
    const std::string folder = selected.first()->data(kGame, kKeyRole).toString().toStdString();
    return kestrel::utf8_text((vault / std::filesystem::u8path(folder)).u8string());
}

void SavesPanel::refresh() {
    const QList<QTreeWidgetItem*> selected = game_list->selectedItems();
    const QString kept =
        selected.isEmpty() ? QString() : selected.first()->data(kGame, kKeyRole).toString();
    const kestrel::SaveVault vault(kestrel::default_save_vault_folder());
    const kestrel::SaveVersions read = vault.versions();
    versions_ = read.versions;

    game_list->clear();
    // One row per game folder, the game with the newest version first.
    std::vector<std::string> folders;
    for (const kestrel::SaveVersion& version : versions_) {
        if (std::find(folders.begin(), folders.end(), version.folder) != folders.end())
            continue;
        folders.push_back(version.folder);
        const auto count = std::count_if(
            versions_.begin(), versions_.end(),
            [&](const kestrel::SaveVersion& other) { return other.folder == version.folder; });
        auto* item = new QTreeWidgetItem(game_list);
        item->setText(kGame, game_text(version));
        item->setToolTip(kGame, kestrel::shown_text(version.folder));
        item->setData(kGame, kKeyRole, QString::fromStdString(version.folder));
        item->setText(kConsole, console_text(version.game.console));
        item->setText(kVersions, QString::number(count));
    }
    for (int column = 0; column < kGameColumnCount; ++column)
        game_list->resizeColumnToContents(column);
    QTreeWidgetItem* again =
        game_list->topLevelItemCount() > 0 ? game_list->topLevelItem(0) : nullptr;
    for (int row = 0; row < game_list->topLevelItemCount(); ++row) {
        if (game_list->topLevelItem(row)->data(kGame, kKeyRole).toString() == kept)
            again = game_list->topLevelItem(row);
    }
    if (again)
        game_list->setCurrentItem(again);
    show_versions();

    if (!read.readable)
        say({tr("The save vault's index cannot be read: ") +
             kestrel::utf8_text(vault.index_file().u8string())});
    else if (read.damaged_lines != 0)
        say({tr("%n damaged line(s) of the save vault's index skipped.", nullptr,
                static_cast<int>(read.damaged_lines))});
}

void SavesPanel::show_versions() {
    version_list->clear();
    const QList<QTreeWidgetItem*> selected = game_list->selectedItems();
    if (!selected.isEmpty()) {
        const std::string folder = selected.first()->data(kGame, kKeyRole).toString().toStdString();
        for (const kestrel::SaveVersion& version : versions_) {
            if (version.folder != folder)
                continue;
            auto* item = new QTreeWidgetItem(version_list);
            item->setText(kTime, kestrel::shown_text(version.time));
            item->setData(kTime, kKeyRole, QString::fromStdString(version.id));
            item->setToolTip(kTime, kestrel::shown_text(version.id));
            item->setText(kSource, kestrel::shown_text(version.source));
            item->setText(kSize, tr("%1 bytes").arg(version.size));
            item->setText(kSha1, kestrel::shown_text(version.sha1));
            item->setText(kUnstable, unstable_text(version));
            if (!version.note.empty())
                item->setToolTip(kSource, kestrel::shown_text(version.note));
        }
        if (version_list->topLevelItemCount() > 0)
            version_list->setCurrentItem(version_list->topLevelItem(0));
    }
    for (int column = 0; column < kVersionColumnCount; ++column)
        version_list->resizeColumnToContents(column);
    update_buttons();
}

void SavesPanel::update_buttons() {
    const bool version = !selected_version().isEmpty();
    write_button->setEnabled(version);
    export_button->setEnabled(version);
    import_button->setEnabled(version);
    folder_button->setEnabled(version);
}

void SavesPanel::fill_menu(QMenu* menu, bool exporting) {
    menu->clear();
    for (const kestrel::EmulatorSavePlace* place : emulators_installed_first()) {
        const QString name = QString::fromLatin1(place->name());
        QAction* action =
            menu->addAction(place->installed() ? name : tr("%1 (not found)").arg(name));
        action->setData(name);
        connect(action, &QAction::triggered, this,
                [this, name, exporting] { exporting ? export_to(name) : import_from(name); });
    }
    menu->addSeparator();
    QAction* file = menu->addAction(tr("File..."));
    connect(file, &QAction::triggered, this,
            [this, exporting] { exporting ? export_to(QString()) : import_from(QString()); });
}

void SavesPanel::export_to(const QString& emulator) {
    const kestrel::SaveVersion* version = version_by_id(selected_version());
    if (!version)
        return;
    const std::string id = version->id;
    kestrel::SaveTarget target;
    if (emulator.isEmpty()) {
        const QString name = QString::fromStdString(kestrel::safe_file_name(version->game.name));
        const QString proposed =
            (name.isEmpty() ? QStringLiteral("save") : name) +
            (version->game.console == kestrel::Console::MD ? QStringLiteral(".srm")
                                                           : QStringLiteral(".sav"));
        const QString path = prompts_->export_path(this, in_last_save_folder(proposed),
                                                   file_filter(version->game.console));
        if (path.isEmpty())
            return;
        remember_save_folder(path);
        target.file = path_of(path);
        target.file_layout = remembered_save_layout();
    } else {
        target.emulator = kestrel::emulator_save_place(emulator.toStdString());
    }
    const kestrel::SaveVault vault(kestrel::default_save_vault_folder());
    kestrel::SaveTransferResult result = kestrel::export_save(vault, id, target, {});
    if (result.outcome == kestrel::SaveTransferOutcome::NoRom) {
        const QString rom = prompts_->rom_path(this, emulator);
        if (rom.isEmpty())
            return;
        result = kestrel::export_save(vault, id, target, path_of(rom));
    }
    say(kestrel::save_export_lines(result, emulator));
    refresh();
}

void SavesPanel::import_from(const QString& emulator) {
    const kestrel::SaveVersion* selected = version_by_id(selected_version());
    if (!selected)
        return;
    const kestrel::SaveVersion like = *selected;
    kestrel::SaveTarget target;
    if (emulator.isEmpty()) {
        const QString path =
            prompts_->import_path(this, last_save_folder(), file_filter(like.game.console));
        if (path.isEmpty())
            return;
        remember_save_folder(path);
        target.file = path_of(path);
    } else {
        target.emulator = kestrel::emulator_save_place(emulator.toStdString());
    }
    const kestrel::SaveVault vault(kestrel::default_save_vault_folder());
    kestrel::SaveTransferResult result = kestrel::import_save(vault, like, target, {});
    if (result.outcome == kestrel::SaveTransferOutcome::NoRom) {
        const QString rom = prompts_->rom_path(this, emulator);
        if (rom.isEmpty())
            return;
        result = kestrel::import_save(vault, like, target, path_of(rom));
    }
    say(kestrel::save_import_lines(result, emulator));
    refresh();
}

void SavesPanel::say(const QStringList& lines) {
    note_label->setText(lines.join(QLatin1Char('\n')));
    note_label->setVisible(!lines.isEmpty());
}

void SavesPanel::folder_not_opened(const QString& folder) {
    say({tr("The folder cannot be opened: ") + folder});
}

void SavesPanel::showEvent(QShowEvent* event) {
    refresh();
    QWidget::showEvent(event);
}
