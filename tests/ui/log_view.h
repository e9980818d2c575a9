#pragma once
// Reading back what a message log shows.

#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFormat>

namespace kestrel::uitest {

// The log's lines as shown, one entry per paragraph or line break.
inline QStringList log_lines(const QTextEdit* log) {
    return log->toPlainText().split(QLatin1Char('\n'));
}

// Paragraphs of the log drawn with a horizontal rule.
inline int rule_count(const QTextEdit* log) {
    int rules = 0;
    for (QTextBlock block = log->document()->begin(); block.isValid(); block = block.next()) {
        if (block.blockFormat().hasProperty(QTextFormat::BlockTrailingHorizontalRulerWidth)) {
            ++rules;
        }
    }
    return rules;
}

}  // namespace kestrel::uitest
