#pragma once
// Answers the save dialog that the dump tab opens, as a user would.

#include <QString>
#include <QStringList>

namespace kestrel::uitest {

// What the answered dialog showed.
struct SaveDialogSeen {
    bool seen = false;
    QString title;
    QStringList filters;
    QString directory;
    QString file_name;  // what the file name field held as the dialog opened
    QString question;   // the question whether to replace a file, when one was asked
};

// Waits for the next modal file dialog; records what it shows into `seen` (which must
// outlive the dialog), then chooses the name filter `filter` (unless empty), types `path`
// into its file name field and accepts it, or rejects the dialog when `path` is empty.
void answer_next_save_dialog(SaveDialogSeen* seen, const QString& path,
                             const QString& filter = QString());

// The same, for a `path` whose file exists: the question whether to replace it is then
// awaited, recorded into `seen` and answered `replace`; after a no, the save dialog that
// opens again is cancelled.
void answer_next_save_dialog_and_question(SaveDialogSeen* seen, const QString& path, bool replace);

}  // namespace kestrel::uitest
