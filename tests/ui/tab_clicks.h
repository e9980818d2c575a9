#pragma once
// The dump tab used as a user uses it: shown on screen, and Dump pressed with the save
// dialog answered.

#include <QPushButton>
#include <QString>
#include <QTest>

#include "tests/ui/save_dialog.h"
#include "ui/tab_gui.h"

namespace kestrel::uitest {

// Shows the tab and waits until it is on screen, so clicks reach it as a user's would.
inline void show_tab(TabGui& tab) {
    tab.show();
    QVERIFY(QTest::qWaitForWindowExposed(&tab));
}

// Presses Dump and answers the save dialog with `path` (rejects it when empty).
inline SaveDialogSeen press_dump(TabGui& tab, const QString& path) {
    SaveDialogSeen seen;
    answer_next_save_dialog(&seen, path);
    QTest::mouseClick(tab.buttons[1], Qt::LeftButton);
    return seen;
}

}  // namespace kestrel::uitest
