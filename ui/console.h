#pragma once
// The dump tab's message log: a text edit that the tab sets up (read-only, its colours
// and font) and appends lines to.

#include <QTextEdit>

class Console : public QTextEdit {
  public:
    using QTextEdit::QTextEdit;
};
