#pragma once
// What the Saves tab asks the user: the file to export a save to or import one from, and
// the ROM file an emulator names its saves after when the dump history knows none. The tab
// asks through this interface; the program answers with real dialogs, the tests with their
// own answers. Each starts in `folder`.

#include <QString>

class QWidget;

class SaveTransferPrompts {
  public:
    virtual ~SaveTransferPrompts() = default;
    // Empty when the user declines.
    virtual QString export_path(QWidget* parent, const QString& proposed,
                                const QString& filter) = 0;
    virtual QString import_path(QWidget* parent, const QString& folder, const QString& filter) = 0;
    virtual QString rom_path(QWidget* parent, const QString& emulator) = 0;
};

// QFileDialog.
class DialogSaveTransferPrompts : public SaveTransferPrompts {
  public:
    QString export_path(QWidget* parent, const QString& proposed, const QString& filter) override;
    QString import_path(QWidget* parent, const QString& folder, const QString& filter) override;
    QString rom_path(QWidget* parent, const QString& emulator) override;
};
