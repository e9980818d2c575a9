#include "tests/ui/save_dialog.h"

#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace kestrel::uitest {

namespace {

QFileDialog* open_file_dialog() {
    if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
        return dialog;
    }
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* dialog = qobject_cast<QFileDialog*>(widget);
        if (dialog != nullptr && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

void answer_when_open(SaveDialogSeen* seen, QString path, int attempts_left,
                      QString filter = QString()) {
    QFileDialog* dialog = open_file_dialog();
    if (dialog == nullptr) {
        if (attempts_left > 0) {
            QTimer::singleShot(20,
                               [=] { answer_when_open(seen, path, attempts_left - 1, filter); });
        }
        return;
    }
    seen->seen = true;
    seen->title = dialog->windowTitle();
    seen->filters = dialog->nameFilters();
    seen->directory = dialog->directory().absolutePath();
    auto* name_field = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    if (name_field != nullptr) {
        seen->file_name = name_field->text();
    }
    if (path.isEmpty() || name_field == nullptr) {
        dialog->reject();
        return;
    }
    if (!filter.isEmpty())
        dialog->selectNameFilter(filter);
    name_field->clear();
    // Key by key, with the character as the key's text, so any character can be typed.
    for (const QChar character : path) {
        QTest::sendKeyEvent(QTest::Click, name_field, Qt::Key_unknown, QString(character),
                            Qt::NoModifier);
    }
    QTest::keyClick(name_field, Qt::Key_Return);
}

QMessageBox* open_message_box() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        auto* box = qobject_cast<QMessageBox*>(widget);
        if (box != nullptr && box->isVisible()) {
            return box;
        }
    }
    return nullptr;
}

void answer_question_when_open(SaveDialogSeen* seen, bool replace, int attempts_left) {
    QMessageBox* box = open_message_box();
    if (box == nullptr) {
        if (attempts_left > 0) {
            QTimer::singleShot(
                20, [=] { answer_question_when_open(seen, replace, attempts_left - 1); });
        }
        return;
    }
    seen->question = box->text();
    if (!replace) {
        // The save dialog opens again once the question is answered: cancelled.
        static SaveDialogSeen reopened;
        QTimer::singleShot(0, [] { answer_when_open(&reopened, QString(), 500); });
    }
    box->button(replace ? QMessageBox::Yes : QMessageBox::No)->click();
}

}  // namespace

void answer_next_save_dialog_and_question(SaveDialogSeen* seen, const QString& path, bool replace) {
    answer_next_save_dialog(seen, path);
    QTimer::singleShot(0, [=] { answer_question_when_open(seen, replace, 500); });
}

void answer_next_save_dialog(SaveDialogSeen* seen, const QString& path, const QString& filter) {
    // About ten seconds for the dialog to come up.
    QTimer::singleShot(0, [=] { answer_when_open(seen, path, 500, filter); });
}

}  // namespace kestrel::uitest
