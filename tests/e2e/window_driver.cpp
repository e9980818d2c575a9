#include "tests/e2e/window_driver.h"

#include <QCoreApplication>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

#include "app/console_table.h"
#include "jobs/md_thread_dump.h"
#include "jobs/md_thread_info.h"
#include "jobs/sms_thread_dump.h"
#include "jobs/sms_thread_info.h"
#include "tests/ui/log_view.h"
#include "ui/console.h"
#include "ui/console_type.h"
#include "ui/settings.h"

namespace kestrel::e2e {

WindowDriver::WindowDriver() : window_(std::make_unique<TabDialog>()) {
    window_->show();
    if (!QTest::qWaitForWindowExposed(window_.get())) {
        qWarning("the main window did not show; clicks may not reach it");
    }
    seen_lines_ = uitest::log_lines(tab().console).size();
}

TabGui& WindowDriver::tab() const {
    return *qobject_cast<TabGui*>(window_->tabs->widget(0));
}

void WindowDriver::choose_console(int type) {
    for (int i = 0; i < kConsoleCount; ++i) {
        if (console_table[i].type == type) {
            QTest::mouseClick(window_->console_buttons[i], Qt::LeftButton);
        }
    }
    seen_lines_ = uitest::log_lines(tab().console).size();
}

bool WindowDriver::prepare_dump(int type, int rom_size) {
    choose_console(type);
    tab().settings->select_rom_size(rom_size);
    return tab().settings->rom_size == rom_size;
}

bool WindowDriver::press_info() {
    seen_lines_ = uitest::log_lines(tab().console).size();
    QThread* job = tab().console_type == SMS ? static_cast<QThread*>(tab().sms_info_job)
                                             : static_cast<QThread*>(tab().md_info_job);
    QTest::mouseClick(tab().buttons[0], Qt::LeftButton);
    return wait_for(job);
}

bool WindowDriver::press_dump(const QString& path) {
    seen_lines_ = uitest::log_lines(tab().console).size();
    QThread* job = tab().console_type == SMS ? static_cast<QThread*>(tab().sms_dump_job)
                                             : static_cast<QThread*>(tab().md_dump_job);
    dialog_seen_ = {};
    uitest::answer_next_save_dialog(&dialog_seen_, path);
    // Returns once the dialog was answered and the job started.
    QTest::mouseClick(tab().buttons[1], Qt::LeftButton);
    return dialog_seen_.seen && wait_for(job);
}

QStringList WindowDriver::new_lines() const {
    return uitest::log_lines(tab().console).mid(seen_lines_);
}

bool WindowDriver::wait_for(QThread* job) {
    if (!job->wait(kJobTimeoutMs)) {
        return false;
    }
    // The job's lines, progress, result and ROM SIZE preset are queued calls posted
    // before its thread ended: deliver them.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    return true;
}

}  // namespace kestrel::e2e
