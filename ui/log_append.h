#pragma once
// Appending one line to a message log.

#include <QString>

class QTextEdit;

namespace kestrel {

// The separator that closes each dump's result; the only line shown as markup.
inline const QString kLogSeparator = QStringLiteral("<hr><br>");

// Appends `text` to `log` as a new paragraph, as plain text except the separator, so a
// line holding markup shows its characters; a line feed inside it starts a new line.
// Then moves the log's cursor to the end, so the view follows the newest line.
void append_log_line(QTextEdit* log, const QString& text);

}  // namespace kestrel
