#include "ui/log_append.h"

#include <QTextBlockFormat>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace kestrel {

void append_log_line(QTextEdit* log, const QString& text) {
    if (text == kLogSeparator) {
        log->append(text);
    } else {
        QTextCursor end(log->document());
        end.movePosition(QTextCursor::End);
        // Fresh formats, so a line after the separator does not inherit its rule.
        if (log->document()->isEmpty()) {
            end.setBlockFormat(QTextBlockFormat());
        } else {
            end.insertBlock(QTextBlockFormat(), QTextCharFormat());
        }
        end.insertText(text, QTextCharFormat());
    }
    QTextCursor cursor = log->textCursor();
    cursor.movePosition(QTextCursor::End);
    log->setTextCursor(cursor);
}

}  // namespace kestrel
