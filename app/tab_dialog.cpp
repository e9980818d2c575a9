#include "app/tab_dialog.h"

#include <QDesktopServices>
#include <QEvent>
#include <QHBoxLayout>
#include <QIcon>
#include <QLayout>
#include <QSize>
#include <QTabWidget>
#include <QThread>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/build_date.h"
#include "jobs/md_thread_dump.h"
#include "jobs/play_job.h"
#include "jobs/save_memory_job.h"
#include "jobs/sms_thread_dump.h"
#include "ui/dat_panel.h"
#include "ui/history_panel.h"
#include "ui/play_control.h"
#include "ui/saves_panel.h"
#include "ui/tab_about.h"
#include "ui/tab_gui.h"

namespace {

// Console buttons draw plainly in the normal state and with a grey gradient when hovered
// or held down.
const char kWindowStyleSheet[] =
    "QToolButton:hover{"
    "color: rgb(255, 255, 255);"
    "min-height: 20;"
    "border-style: solid;"
    "border-top-left-radius: 2px;"
    "border-top-right-radius: 2px;"
    "background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgb(226,236,241), "
    "stop:0.3 rgb(160,160,160), stop:1 rgb(120,120,120));"
    "border: 1px;"
    "border-radius: 5px;"
    "padding: 2px 4px;"
    "}"
    "QToolButton:pressed{"
    "color: rgb(255, 255, 255);"
    "min-height: 20;"
    "border-style: solid;"
    "border-top-left-radius: 2px;"
    "border-top-right-radius: 2px;"
    "background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgb(226,236,241), "
    "stop:0.3 rgb(190,190,190), stop:1 rgb(160,160,160));"
    "border: 1px;"
    "border-radius: 5px;"
    "padding: 2px 4px;"
    "}";

}  // namespace

TabDialog::TabDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(tr("Kestrel OmniCart client build - ") + kestrel::build_date());
    setMinimumSize(400, 300);

    tabs = new QTabWidget;
    auto* dump_tab = new TabGui;
    tabs->addTab(dump_tab, QString());
    dat_panel = new DatPanel(dump_tab->verification);
    tabs->addTab(dat_panel, tr("DATs"));
    history_panel = new HistoryPanel;
    tabs->addTab(history_panel, tr("History"));
    connect(history_panel, &HistoryPanel::open_folder, this, [this](const QString& folder) {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
            history_panel->folder_not_opened(folder);
    });
    // A dump that ends adds to the history: shown at once when the tab is in view.
    for (QThread* job : {static_cast<QThread*>(dump_tab->md_dump_job),
                         static_cast<QThread*>(dump_tab->sms_dump_job)}) {
        connect(job, &QThread::finished, history_panel, [this] {
            if (history_panel->isVisible())
                history_panel->refresh();
        });
    }
    saves_panel = new SavesPanel;
    tabs->addTab(saves_panel, tr("Saves"));
    connect(saves_panel, &SavesPanel::open_folder, this, [this](const QString& folder) {
        if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
            saves_panel->folder_not_opened(folder);
    });
    // Write to cartridge is Write SRAM of that version, on the dump tab, where its log shows.
    connect(saves_panel, &SavesPanel::write_version, this,
            [this, dump_tab](const QString& id, int console_type) {
                tabs->setCurrentWidget(dump_tab);
                for (const kestrel::ConsoleEntry& entry : kestrel::console_table) {
                    if (entry.type == console_type && dump_tab->console_type != console_type)
                        show_console(entry);
                }
                dump_tab->write_save_version(id);
            });
    // Play from the Saves tab runs on the dump tab, where its log and status line show.
    connect(saves_panel, &SavesPanel::play_game, this,
            [this, dump_tab](const QString& rom, int console_type) {
                tabs->setCurrentWidget(dump_tab);
                dump_tab->play->play_rom(rom, console_type);
            });
    // Read SRAM and Write SRAM add versions: shown at once when the tab is in view.
    for (QThread* job :
         std::initializer_list<QThread*>{dump_tab->save_memory_job, dump_tab->play->job}) {
        connect(job, &QThread::finished, saves_panel, [this] {
            if (saves_panel->isVisible())
                saves_panel->refresh();
        });
    }
    tabs->addTab(new TabAbout, tr("About"));

    auto* window_layout = new QVBoxLayout;
    auto* button_row = new QHBoxLayout;

    for (const kestrel::ConsoleEntry& entry : kestrel::console_table) {
        auto* button = new QToolButton;
        button->setIcon(QIcon(QString::fromLatin1(entry.icon)));
        button->setIconSize(QSize(36, 36));
        button->setToolTip(QString::fromLatin1(entry.name));
        button_row->addWidget(button);
        console_buttons[entry.id] = button;
    }

    button_row->setSpacing(2);
    setStyleSheet(QString::fromLatin1(kWindowStyleSheet));
    button_row->addStretch(0);

    window_layout->addLayout(button_row);
    window_layout->addWidget(tabs);
    setLayout(window_layout);

    for (QToolButton* button : console_buttons) {
        connect(button, &QToolButton::clicked, this, &TabDialog::select_dumper);
    }

    const kestrel::ConsoleEntry& first = kestrel::console_table[0];
    tabs->setTabText(0, QString::fromLatin1(first.name));
    tabs->setTabIcon(0, QIcon(QString::fromLatin1(first.icon)));
}

bool TabDialog::event(QEvent* event) {
    const bool handled = QDialog::event(event);
    if (event->type() == QEvent::LayoutRequest && layout() != nullptr)
        setMinimumSize(layout()->totalMinimumSize().expandedTo(QSize(400, 300)));
    return handled;
}

void TabDialog::select_dumper() {
    if (tabs->currentIndex() != 0) {
        return;
    }
    auto* button = qobject_cast<QToolButton*>(sender());
    if (button == nullptr) {
        return;
    }
    for (const kestrel::ConsoleEntry& entry : kestrel::console_table) {
        if (button->toolTip() == QString::fromLatin1(entry.name)) {
            show_console(entry);
            return;
        }
    }
}

void TabDialog::show_console(const kestrel::ConsoleEntry& entry) {
    tabs->setTabText(0, QString::fromLatin1(entry.name));
    tabs->setTabIcon(0, QIcon(QString::fromLatin1(entry.icon)));
    if (auto* dump_tab = qobject_cast<TabGui*>(tabs->widget(0))) {
        dump_tab->select_console(entry.type);
    }
}
