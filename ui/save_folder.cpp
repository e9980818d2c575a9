#include "ui/save_folder.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

namespace {

const QString kSaveFolderKey = QStringLiteral("save_memory/folder");

}  // namespace

QString last_save_folder() {
    const QString folder = QSettings().value(kSaveFolderKey).toString();
    // A folder that is gone would leave the dialog somewhere arbitrary.
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return QDir::homePath();
    return folder;
}

void remember_save_folder(const QString& file) {
    if (!file.isEmpty())
        QSettings().setValue(kSaveFolderKey, QFileInfo(file).absolutePath());
}

QString in_last_save_folder(const QString& name) {
    return QDir(last_save_folder()).filePath(name);
}

namespace {

const QString kSaveLayoutKey = QStringLiteral("save_memory/md_layout");

}  // namespace

kestrel::SaveLayout remembered_save_layout() {
    const int stored =
        QSettings().value(kSaveLayoutKey, static_cast<int>(kestrel::kDefaultSaveLayout)).toInt();
    for (kestrel::SaveLayout layout :
         {kestrel::SaveLayout::OddBytes, kestrel::SaveLayout::Packed, kestrel::SaveLayout::Doubled,
          kestrel::SaveLayout::DoubledPadded}) {
        if (stored == static_cast<int>(layout))
            return layout;
    }
    return kestrel::kDefaultSaveLayout;
}

void remember_save_layout(kestrel::SaveLayout layout) {
    QSettings().setValue(kSaveLayoutKey, static_cast<int>(layout));
}
