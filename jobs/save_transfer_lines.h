#pragma once
// How the window words a save carried between the save vault and an emulator's save file
// (or any file): the lines of a transfer that was done, or why it stopped.

#include <QString>
#include <QStringList>

#include "operations/saves/save_transfer.h"

namespace kestrel {

// `target`: the emulator's name, or empty for a file.
QStringList save_export_lines(const SaveTransferResult& result, const QString& target);
QStringList save_import_lines(const SaveTransferResult& result, const QString& target);

}  // namespace kestrel
