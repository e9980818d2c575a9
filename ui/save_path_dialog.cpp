#include "ui/save_path_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <algorithm>

#include "ui/dump_file_name.h"

QString ask_save_path(QWidget* parent, const QString& caption, const QString& proposed,
                      const QStringList& filters, const QStringList& extensions) {
    // The dialog's own question would be asked of the name as typed, before the extension
    // is added, so the question is asked here, of the completed name.
    QString start = proposed;
    QString chosen_filter = filters.value(0);
    for (;;) {
        const QString chosen =
            QFileDialog::getSaveFileName(parent, caption, start, filters.join(QStringLiteral(";;")),
                                         &chosen_filter, QFileDialog::DontConfirmOverwrite);
        if (chosen.isEmpty())
            return QString();
        const int index = std::max(0, static_cast<int>(filters.indexOf(chosen_filter)));
        const QString path = kestrel::with_extension(chosen, extensions.value(index));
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
