#pragma once
// Drives the real main window as a user would: console buttons, Info, Dump with the real
// save dialog; waits for the job a press started and reads back what the log gained.

#include <QString>
#include <QStringList>
#include <QThread>
#include <memory>

#include "app/tab_dialog.h"
#include "tests/ui/save_dialog.h"
#include "ui/tab_gui.h"

namespace kestrel::e2e {

// How long a job may take before a test gives up on it.
constexpr int kJobTimeoutMs = 60000;

class WindowDriver {
  public:
    // Builds the main window and shows it.
    WindowDriver();

    TabDialog& window() { return *window_; }
    TabGui& tab() const;

    // Clicks the console button of `type` (kestrel::MD or kestrel::SMS).
    void choose_console(int type);
    // Clicks the console button of `type` and chooses `rom_size` as ROM SIZE, ready for Dump.
    // False when the panel did not take the size.
    bool prepare_dump(int type, int rom_size);

    // Clicks Info and waits for the identify job to end. False when it did not end in time.
    bool press_info();
    // Clicks Dump, answers the save dialog with `path`, and waits for the dump to end and
    // its result to be printed. False when it did not end in time.
    bool press_dump(const QString& path);

    // The log lines added since the last press (or since the window was built).
    QStringList new_lines() const;

  private:
    bool wait_for(QThread* job);

    std::unique_ptr<TabDialog> window_;
    int seen_lines_ = 0;
    uitest::SaveDialogSeen dialog_seen_;  // written by the dialog answer, which may come late
};

}  // namespace kestrel::e2e
