#pragma once
// The DATs tab: which DATs the window verifies dumps with (those of the DAT folder, always,
// and files the user added), the files that could not be read and why, adding and removing
// files, and when a dump is read a second time.

#include <QWidget>

class DumpVerification;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QTreeWidget;

class DatPanel : public QWidget {
    Q_OBJECT
  public:
    // Shows `verification` and edits it; does not own it.
    explicit DatPanel(DumpVerification* verification, QWidget* parent = nullptr);

    QLabel* folder_label;
    // File (every place of one content), name, version, entries, consoles.
    QTreeWidget* dat_list;
    QTreeWidget* error_list;  // file, line, reason
    QListWidget* added_list;  // the added files, full paths
    QPushButton* add_button;
    QPushButton* remove_button;
    QPushButton* reload_button;
    QLabel* waiting_label;  // shown while a reload waits for the running dump
    QLabel* note_label;     // files Add could not copy into the DAT folder
    QComboBox* second_read_combo;

  public slots:
    // Asks for DAT files and copies them into the DAT folder.
    void add_files();
    // Takes the selected added files off the list.
    void remove_selected();
    // Fills the lists from what is loaded now.
    void refresh();

  private:
    DumpVerification* verification_;
};
