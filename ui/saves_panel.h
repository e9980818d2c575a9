#pragma once
// The Saves tab: the save vault's games and each game's versions newest first (time,
// source, size, SHA-1, unstable), with Write to cartridge, Export to and Import from an
// emulator's save file or any file, and Open folder. The transfers are the core's
// (operations/saves/save_transfer.h); writing to the cartridge is the dump tab's Write SRAM.

#include <QString>
#include <QWidget>
#include <memory>
#include <vector>

#include "operations/saves/save_vault.h"
#include "ui/save_transfer_prompts.h"

class QLabel;
class QMenu;
class QPushButton;
class QToolButton;
class QTreeWidget;

class SavesPanel : public QWidget {
    Q_OBJECT
  public:
    explicit SavesPanel(QWidget* parent = nullptr);
    ~SavesPanel() override;

    // Replaces what the tab asks the user through (the dialogs at first).
    void set_prompts(std::unique_ptr<SaveTransferPrompts> prompts);
    // The selected version's id; empty when none is selected.
    QString selected_version() const;
    // Selects the game row `row` and its newest version.
    void select_game(int row);

    QTreeWidget* game_list;     // game, console, versions
    QTreeWidget* version_list;  // the selected game's: time, source, size, SHA-1, unstable
    QPushButton* write_button;
    QToolButton* export_button;  // its menu: the emulators, found installed first, and a file
    QToolButton* import_button;
    QPushButton* folder_button;
    QLabel* note_label;  // what the last action did, or why it did not

  signals:
    // Write to cartridge: the version `id` of a save of console `console_type` (MD or SMS).
    void write_version(const QString& id, int console_type);
    // The user asked to see the folder `folder` holding a game's saves.
    void open_folder(const QString& folder);

  public slots:
    // Reads the vault again, keeping the selected game.
    void refresh();
    // Says that a folder could not be opened.
    void folder_not_opened(const QString& folder);
    // Exports the selected version to the emulator named `emulator`, or to a file when empty.
    void export_to(const QString& emulator);
    // Imports the selected game's save from the emulator named `emulator`, or a file.
    void import_from(const QString& emulator);

  protected:
    // Shows the vault as it is now whenever the tab comes into view.
    void showEvent(QShowEvent* event) override;

  private:
    void show_versions();
    void update_buttons();
    void fill_menu(QMenu* menu, bool exporting);
    void say(const QStringList& lines);
    const kestrel::SaveVersion* version_by_id(const QString& id) const;
    QString selected_folder() const;

    std::vector<kestrel::SaveVersion> versions_;  // every version, newest first
    std::unique_ptr<SaveTransferPrompts> prompts_;
};
