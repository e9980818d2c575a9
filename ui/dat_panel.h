#pragma once
// The DATs tab: which DATs the window verifies dumps with (those of the DAT folder, always,
// and files the user added), the files that could not be read and why, adding and removing
// files, and when a dump is read a second time. Beside each DAT, how many of its games the
// user has (counted on a thread of its own from the image files of the dump history's
// folders), and the missing games of the DAT selected: counted, searched, and without the
// betas, demos and re-releases unless the user asks for them.

#include <QDateTime>
#include <QVector>
#include <QWidget>

#include "operations/library/game_collection.h"

class CollectionJob;
class DumpVerification;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTreeWidget;

class DatPanel : public QWidget {
    Q_OBJECT
  public:
    // Shows `verification` and edits it; does not own it.
    explicit DatPanel(DumpVerification* verification, QWidget* parent = nullptr);

    QLabel* folder_label;
    // File (every place of one content), games had ("have N of M"), name, version, entries,
    // consoles.
    QTreeWidget* dat_list;
    QLabel* collection_label;   // what the count of games looked at, or that it is at work
    QLineEdit* missing_search;  // shows the missing games whose name holds its text
    QCheckBox* other_versions;  // shows the betas, demos and re-releases missing too
    QCheckBox* one_per_title;   // one game a title (1G1R): USA, then Europe, then Japan
    QLabel* missing_count;      // how many are missing, shown and hidden
    QListWidget* missing_list;  // the missing games of the DAT selected
    QPushButton* count_button;
    QTreeWidget* error_list;  // file, line, reason
    QListWidget* added_list;  // the added files, full paths
    QPushButton* add_button;
    QPushButton* remove_button;
    QPushButton* reload_button;
    QLabel* waiting_label;  // shown while a reload waits for the running dump
    QLabel* note_label;     // what Add and Remove did
    QComboBox* second_read_combo;

  public slots:
    // Asks for DAT files and copies them into the DAT folder.
    void add_files();
    // Takes the selected DATs off: added files off the list, files of the DAT folder into
    // its "removed" folder; says what became of them.
    void remove_selected();
    // Fills the lists from what is loaded now, and counts the games had again.
    void refresh();
    // Counts the games had again (the files may have changed on disk).
    void count_games();

  protected:
    // Counts again when the tab comes into view after a dump was added to the history.
    void showEvent(QShowEvent* event) override;
    // Fits the file column to the list as the list's width changes.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    // Shows `lines` under the lists, or nothing when there are none.
    void say(const QStringList& lines);
    // Shows the last count beside each DAT and the selected DAT's missing games.
    void show_counts();
    void show_missing();
    void count_ended();
    // The file column as wide as its names, cut to leave the games had in view.
    void fit_file_column();

    DumpVerification* verification_;
    CollectionJob* collection_job_;
    bool count_again_ = false;         // asked for while a count was at work
    QVector<int> row_dats_;            // each row's first DAT, in the library's order
    kestrel::GameCollection counted_;  // the last count, of the DATs loaded now
    QDateTime counted_history_;        // the history file's time when the last count began
    int file_column_width_ = 0;        // what the file names need
};
