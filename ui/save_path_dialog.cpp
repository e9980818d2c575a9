#include "ui/save_path_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include "ui/dump_file_name.h"

QString ask_save_path(QWidget* parent, const QString& caption, const QString& proposed,
                      const QString& filter, const QString& extension) {
    // The dialog's own question would be asked of the name as typed, before the extension
    // is added, so the question is asked here, of the completed name.
    QString start = proposed;
    for (;;) {
        const QString chosen = QFileDialog::getSaveFileName(parent, caption, start, filter, nullptr,
                                                            QFileDialog::DontConfirmOverwrite);
        if (chosen.isEmpty())
            return QString();
        const QString path = kestrel::with_extension(chosen, extension);
        if (!QFileInfo::exists(path) ||
            QMessageBox::warning(parent, caption,
                                 QFileDialog::tr("%1 already exists.\nDo you want to replace it?")
                                     .arg(QFileInfo(path).fileName()),
                                 QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes)
            return path;
        start = path;
    }
}
