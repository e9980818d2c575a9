#pragma once
// What Read SRAM and Write SRAM ask the user: the file, and for Write SRAM a confirmation.
// The tab asks through this interface; the program answers with real dialogs, the tests
// with their own answers.

#include <QString>

class QWidget;

class SaveMemoryPrompts {
  public:
    virtual ~SaveMemoryPrompts() = default;
    // The file to save a read into, proposing `proposed` (a path in the last save folder);
    // empty when the user declines.
    virtual QString read_path(QWidget* parent, const QString& proposed, const QString& filter) = 0;
    // The save file to write to the cartridge, starting in `folder`; empty when the user
    // declines.
    virtual QString write_path(QWidget* parent, const QString& folder, const QString& filter) = 0;
    // Asks `question` before writing; true to go on.
    virtual bool confirm_write(QWidget* parent, const QString& question) = 0;
};

// The dialogs: QFileDialog for the files and a QMessageBox for the confirmation.
class DialogSaveMemoryPrompts : public SaveMemoryPrompts {
  public:
    QString read_path(QWidget* parent, const QString& proposed, const QString& filter) override;
    QString write_path(QWidget* parent, const QString& folder, const QString& filter) override;
    bool confirm_write(QWidget* parent, const QString& question) override;
};
