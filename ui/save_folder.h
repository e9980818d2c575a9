#pragma once
// The folder the window's save dialogs start in: the folder of the last save file chosen
// in any of them, remembered across runs (QSettings); the user's home before the first.

#include <QString>

// The folder to start a save dialog in.
QString last_save_folder();
// Remembers the folder of `file`, a save file the user chose.
void remember_save_folder(const QString& file);
// `name` in the last save folder.
QString in_last_save_folder(const QString& name);

#include "operations/saves/save_layout.h"

// The MD save file layout chosen for Read SRAM, which files written from the window take.
kestrel::SaveLayout remembered_save_layout();
void remember_save_layout(kestrel::SaveLayout layout);
