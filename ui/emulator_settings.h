#pragma once
// The emulator Play starts and its command line, remembered across runs: the choice lists
// the installed emulators first, and each emulator has a command line of its own, "{rom}"
// where the ROM goes (its own default until the user changes it).

#include <QDialog>
#include <QString>
#include <vector>

#include "operations/saves/emulator_save_place.h"

class QComboBox;
class QLineEdit;

namespace kestrel {

// The emulator chosen ("mednafen"), else the first one installed; empty when none is.
QString chosen_emulator();
void choose_emulator(const QString& name);
// The command line remembered for `emulator`, else its own.
QString emulator_arguments(const QString& emulator);
void set_emulator_arguments(const QString& emulator, const QString& arguments);

}  // namespace kestrel

class EmulatorSettingsDialog : public QDialog {
    Q_OBJECT
  public:
    explicit EmulatorSettingsDialog(QWidget* parent = nullptr);

    QComboBox* emulator_combo;          // installed first, the others marked so
    std::vector<QLineEdit*> arguments;  // one per emulator, in emulator_save_places() order

    // Keeps what the dialog shows as the remembered settings.
    void store() const;
};
