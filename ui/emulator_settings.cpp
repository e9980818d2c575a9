/*
 * Remembers which emulator to start and with what command line, and offers a dialog to change
 * both. The free functions read and write the settings, with the emulator's name as the key. The
 * dialog fills its fields through them when it is built and writes back only in store(), which OK
 * calls, so Cancel leaves the settings untouched.
 */
#include "ui/emulator_settings.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QSettings>
#include <algorithm>

#include "operations/play/emulator_program.h"

namespace {

const QString kEmulatorKey = QStringLiteral("play/emulator");
// The emulator's name is appended, as in "play/arguments/mednafen".
const QString kArgumentsKey = QStringLiteral("play/arguments/");

}  // namespace

namespace kestrel {

QString chosen_emulator() {
    const QString chosen = QSettings().value(kEmulatorKey).toString();
    // A stored name that no save place knows is passed over; a known one is returned even when
    // that emulator is not installed.
    if (!chosen.isEmpty() && emulator_save_place(chosen.toStdString()))
        return chosen;
    const std::vector<const EmulatorSavePlace*> installed = installed_emulators();
    return installed.empty() ? QString() : QString::fromLatin1(installed.front()->name());
}

void choose_emulator(const QString& name) {
    QSettings().setValue(kEmulatorKey, name);
}

QString emulator_arguments(const QString& emulator) {
    const EmulatorSavePlace* place = emulator_save_place(emulator.toStdString());
    const QString own = place ? QString::fromLatin1(place->launch().arguments) : QString();
    // The default counts only while nothing is stored under the key.
    return QSettings().value(kArgumentsKey + emulator, own).toString();
}

void set_emulator_arguments(const QString& emulator, const QString& arguments) {
    QSettings().setValue(kArgumentsKey + emulator, arguments);
}

}  // namespace kestrel

EmulatorSettingsDialog::EmulatorSettingsDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Emulator for Play"));
    emulator_combo = new QComboBox;
    const std::vector<const kestrel::EmulatorSavePlace*> installed = kestrel::installed_emulators();
    std::vector<const kestrel::EmulatorSavePlace*> all = kestrel::emulator_save_places();
    // Stable, so each group keeps its order: A, B, C with only C installed becomes C, A, B. It
    // works on a copy, because the fields below need the order of emulator_save_places().
    std::stable_partition(all.begin(), all.end(), [&](const kestrel::EmulatorSavePlace* place) {
        return std::find(installed.begin(), installed.end(), place) != installed.end();
    });
    for (const kestrel::EmulatorSavePlace* place : all) {
        const QString name = QString::fromLatin1(place->name());
        const bool here = std::find(installed.begin(), installed.end(), place) != installed.end();
        // The plain name goes in as data, since the shown text may carry "(not found)" and is
        // translated; findData() and store() work with the data.
        emulator_combo->addItem(here ? name : tr("%1 (not found)").arg(name), name);
    }
    // findData() gives -1 when no emulator is chosen, which would leave the box blank; the first
    // entry is taken instead.
    emulator_combo->setCurrentIndex(
        std::max(0, emulator_combo->findData(kestrel::chosen_emulator())));

    auto* form = new QFormLayout;
    form->addRow(tr("Emulator:"), emulator_combo);
    // Not the sorted list: store() pairs arguments[i] with the emulator at the same place in
    // emulator_save_places().
    for (const kestrel::EmulatorSavePlace* place : kestrel::emulator_save_places()) {
        const QString name = QString::fromLatin1(place->name());
        auto* field = new QLineEdit(kestrel::emulator_arguments(name));
        field->setToolTip(tr("%1's command line: {rom} is where the ROM goes").arg(name));
        arguments.push_back(field);
        form->addRow(tr("%1 command line:").arg(name), field);
    }
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        // Stored before the dialog closes, so that its caller reads the new settings.
        store();
        accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
    setLayout(form);
}

void EmulatorSettingsDialog::store() const {
    kestrel::choose_emulator(emulator_combo->currentData().toString());
    const auto& places = kestrel::emulator_save_places();
    // Writes the line of each emulator, changed or not; from then on emulator_arguments() returns
    // the stored line instead of the default.
    for (std::size_t i = 0; i < places.size(); ++i)
        kestrel::set_emulator_arguments(QString::fromLatin1(places[i]->name()),
                                        arguments[i]->text());
}
