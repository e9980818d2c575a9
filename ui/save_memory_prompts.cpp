#include "ui/save_memory_prompts.h"

#include <QFileDialog>
#include <QMessageBox>
#include <QObject>

QString DialogSaveMemoryPrompts::read_path(QWidget* parent, const QString& proposed,
                                           const QString& filter) {
    return QFileDialog::getSaveFileName(parent, QObject::tr("Read SRAM to..."), proposed, filter);
}

QString DialogSaveMemoryPrompts::write_path(QWidget* parent, const QString& folder,
                                            const QString& filter) {
    return QFileDialog::getOpenFileName(parent, QObject::tr("Write SRAM from..."), folder, filter);
}

bool DialogSaveMemoryPrompts::confirm_write(QWidget* parent, const QString& question) {
    return QMessageBox::question(parent, QObject::tr("Write SRAM"), question,
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
}
