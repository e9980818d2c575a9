#include "ui/tab_gui.h"

#include <QApplication>
#include <QColor>
#include <QFileDialog>
#include <QFont>
#include <QHBoxLayout>
#include <QPalette>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

#include "jobs/md_thread_dump.h"
#include "jobs/md_thread_info.h"
#include "jobs/sms_thread_dump.h"
#include "jobs/sms_thread_info.h"
#include "ui/console.h"
#include "ui/console_type.h"
#include "ui/log_append.h"
#include "ui/settings.h"

namespace {

// Read-only, at least 400 pixels wide, blue-grey background, small fixed-pitch font.
void set_up_console(Console* console) {
    console->setReadOnly(true);
    console->setMinimumWidth(400);
    QPalette palette = QApplication::palette();
    palette.setBrush(QPalette::All, QPalette::Base, QBrush(QColor(112, 146, 190, 255)));
    console->setPalette(palette);
    console->setFont(QFont(QStringLiteral("Courier"), 9));
}

// Wires a job's three signals to the tab and the tab's Cancel button to the job.
template <typename Job>
void connect_job(TabGui* tab, Job* job) {
    QObject::connect(job, &Job::set_progress, tab, &TabGui::setProgress);
    QObject::connect(job, &Job::error, tab, &TabGui::print_error);
    QObject::connect(job, &Job::log, tab, &TabGui::info);
    QObject::connect(tab->cancel_button, &QPushButton::clicked, job, &Job::canceled);
}

}  // namespace

TabGui::TabGui(QWidget* parent) : QWidget(parent) {
    settings = new Settings(this);

    button_column = new QVBoxLayout;
    top_row = new QHBoxLayout;
    bottom_row = new QHBoxLayout;
    main_layout = new QVBoxLayout;

    buttons[0] = new QPushButton(tr("Info"), this);
    buttons[1] = new QPushButton(tr("Dump"), this);
    buttons[2] = new QPushButton(tr("Flash"), this);
    buttons[3] = new QPushButton(tr("Read SRAM"), this);
    buttons[4] = new QPushButton(tr("Write SRAM"), this);

    console = new Console(this);
    set_up_console(console);

    progress = new QProgressBar;

    cancel_button = new QPushButton(tr("Cancel"), this);

    button_column->addSpacing(20);
    for (QPushButton* button : buttons) {
        button_column->addWidget(button);
    }
    top_row->addWidget(settings);
    top_row->addLayout(button_column);
    bottom_row->addWidget(progress);
    bottom_row->addWidget(cancel_button);
    main_layout->addLayout(top_row);
    main_layout->addWidget(console);
    main_layout->addLayout(bottom_row);
    main_layout->addStretch(0);
    setLayout(main_layout);

    setProgress(0, 1);
    enable_buttons(true);
    console_type = kestrel::MD;

    sms_info_job = new smsThreadInfo;
    connect_job(this, sms_info_job);
    sms_dump_job = new smsThreadDump;
    connect_job(this, sms_dump_job);
    md_info_job = new mdThreadInfo;
    connect_job(this, md_info_job);
    md_dump_job = new mdThreadDump;
    connect_job(this, md_dump_job);

    connect(buttons[0], &QPushButton::clicked, this, &TabGui::push_info);
    connect(buttons[1], &QPushButton::clicked, this, &TabGui::push_read_rom);
    connect(buttons[3], &QPushButton::clicked, this, &TabGui::push_read_ram);
    connect(buttons[2], &QPushButton::clicked, this, &TabGui::push_write_flash);
    connect(buttons[4], &QPushButton::clicked, this, &TabGui::push_write_ram);

    info(tr("Please select a console"));
    info(tr("Default is MD\r\n"));
}

TabGui::~TabGui() {
    // No job may still be running once the window is gone: a cancelled dump stops after
    // its current piece and writes no file; only then are the jobs deleted. A run clears
    // cancel_flag as it begins, so a job started a moment ago is also asked to stop
    // through its thread, whose request only a new start clears.
    sms_info_job->canceled();
    sms_dump_job->canceled();
    md_info_job->canceled();
    md_dump_job->canceled();
    const std::initializer_list<QThread*> jobs{sms_info_job, sms_dump_job, md_info_job,
                                               md_dump_job};
    for (QThread* job : jobs) {
        job->requestInterruption();
    }
    for (QThread* job : jobs) {
        job->wait();
    }
    for (QThread* job : jobs) {
        delete job;
    }
}

void TabGui::select_console(int type) {
    if (type == kestrel::MD) {
        info(QStringLiteral("Select MD."));
    } else if (type == kestrel::SMS) {
        info(QStringLiteral("Select SMS."));
    }
    settings->set_console(type);
    console_type = type;
}

void TabGui::enable_buttons(bool flag) {
    for (QPushButton* button : buttons) {
        button->setEnabled(flag);
    }
    cancel_button->setEnabled(!flag);
}

void TabGui::setProgress(int ile, int max) {
    progress->setMinimum(0);
    progress->setMaximum(max);
    progress->setValue(ile);
}

void TabGui::info(QString text) {
    kestrel::append_log_line(console, text);
}

void TabGui::print_error(int err) {
    if (err == 0) {
        info(tr(">Operation failure."));
    } else if (err == 1) {
        info(tr(">Success!"));
    }
    info(kestrel::kLogSeparator);
    setProgress(0, 1);
    enable_buttons(true);
}

void TabGui::push_info() {
    if (console_type == kestrel::SMS) {
        sms_info_job->owner = this;
        sms_info_job->start(QThread::NormalPriority);
    } else if (console_type == kestrel::MD) {
        md_info_job->owner = this;
        md_info_job->start(QThread::NormalPriority);
    }
}

void TabGui::push_read_rom() {
    QString filter;
    if (console_type == kestrel::SMS) {
        filter = tr("SMS Rom (*.sms)");
    } else if (console_type == kestrel::MD) {
        filter = tr("MD Rom (*.md)");
    } else {
        return;
    }
    const QString path =
        QFileDialog::getSaveFileName(this, tr("Read ROM to..."), QStringLiteral("."), filter);
    if (path.isEmpty()) {
        return;
    }
    QThread* job = nullptr;
    if (console_type == kestrel::SMS) {
        sms_dump_job->file_name = path;
        sms_dump_job->rom_size = settings->rom_size;
        job = sms_dump_job;
    } else {
        md_dump_job->file_name = path;
        md_dump_job->rom_size = settings->rom_size;
        job = md_dump_job;
    }
    enable_buttons(false);
    job->start(QThread::NormalPriority);
    info(tr("Reading data from ROM to file:") + QLatin1Char('\n') + path);
}

void TabGui::push_read_ram() {}

void TabGui::push_write_flash() {}

void TabGui::push_write_ram() {}
