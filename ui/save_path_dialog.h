#pragma once
// The save-file dialog for a ROM image: a name typed without an extension is given the
// chosen filter's, and the question whether to replace a file is asked of the file that will
// be written, with that extension.

#include <QString>
#include <QStringList>

class QWidget;

// Asks for the path to save to, proposing `proposed` (a folder, or a file in one), offering
// `filters` ("MD Rom (*.md)", the first chosen at first) whose extensions (".md") are
// `extensions`, one each: the chosen filter's is added to a typed name that has none
// (with_extension). When that file exists the user is asked whether to replace it; a no
// opens the dialog again on that name. Empty when the user cancels.
QString ask_save_path(QWidget* parent, const QString& caption, const QString& proposed,
                      const QStringList& filters, const QStringList& extensions);
