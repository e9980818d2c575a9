#pragma once
// The main window: a row of console buttons above the dump tab, the DATs tab, the History
// tab, the Saves tab and the About tab.

#include <QDialog>

#include "app/console_table.h"

class DatPanel;
class HistoryPanel;
class SavesPanel;
class QTabWidget;
class QToolButton;

class TabDialog : public QDialog {
    Q_OBJECT
  public:
    // Builds the whole window with MD as the active console.
    explicit TabDialog(QWidget* parent = nullptr);

    QToolButton* console_buttons[kestrel::kConsoleCount];  // in console_table order
    QTabWidget* tabs;                                      // dump tab, DATs, History, Saves, About
    DatPanel* dat_panel;                                   // shows and edits the dump tab's DATs
    HistoryPanel* history_panel;                           // the dumps made, newest first
    SavesPanel* saves_panel;                               // the save vault

  public slots:
    // Makes the pressed button's console the active one, while the dump tab is showing.
    void select_dumper();

  protected:
    // On each new layout: the least size is 400 by 300, raised to what the layout needs so
    // that nothing in the window overlaps (the log alone asks 400 pixels of width).
    bool event(QEvent* event) override;

  private:
    // Shows the console `entry` on the first tab and makes it the dump tab's active one.
    void show_console(const kestrel::ConsoleEntry& entry);
};
