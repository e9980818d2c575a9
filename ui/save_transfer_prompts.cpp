#include "ui/save_transfer_prompts.h"

#include <QFileDialog>
#include <QObject>

#include "ui/dump_file_name.h"

QString DialogSaveTransferPrompts::export_path(QWidget* parent, const QString& proposed,
                                               const QString& filter) {
    return QFileDialog::getSaveFileName(parent, QObject::tr("Export save to..."), proposed, filter);
}

QString DialogSaveTransferPrompts::import_path(QWidget* parent, const QString& folder,
                                               const QString& filter) {
    return QFileDialog::getOpenFileName(parent, QObject::tr("Import save from..."), folder, filter);
}

QString DialogSaveTransferPrompts::rom_path(QWidget* parent, const QString& emulator) {
    return QFileDialog::getOpenFileName(
        parent, QObject::tr("Which ROM file does %1 load this save with?").arg(emulator),
        kestrel::last_dump_folder(), QObject::tr("ROM (*.md *.bin *.gen *.sms);;All files (*)"));
}
