#pragma once
// Shelf mode in the window: the "Shelf…" button starts a session into the library folder
// (chosen once, remembered), and each cartridge after the first comes with "Next cartridge"
// or with the dumper's drive coming back. "End shelf" closes it with a summary.

#include <QObject>
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>

#include "operations/shelf/shelf.h"

class DumpVerification;
class QCheckBox;
class QPushButton;
class QWidget;
class ShelfJob;
class ShelfTab;

class ShelfControl : public QObject {
    Q_OBJECT
  public:
    // Makes its buttons and job, in `tab_widget` (also the dialogs' parent); the tab places the
    // buttons and wires the job's log, progress and result to itself. Images are verified
    // with `verification`'s DATs, held while a cartridge is dumped.
    ShelfControl(ShelfTab* tab, QWidget* tab_widget, DumpVerification* verification);

    // Whether a session is open.
    bool active() const { return active_; }
    // The library folder remembered, empty before the first session.
    static QString library_folder();

    // Replaces how the user is asked to confirm a size nothing states (the panel's ROM SIZE
    // proposed): a dialog at first.
    void set_size_confirmation(std::function<bool(int proposed)> confirm);

    QPushButton* shelf_button;  // "Shelf…", then "Next cartridge" during a session
    QPushButton* end_button;    // "End shelf", during a session
    QCheckBox* zip_box;         // each image in a TorrentZip archive (remembered)
    ShelfJob* job;              // one cartridge at a time; the tab deletes it

  public slots:
    // Opens a session, or takes the next cartridge.
    void press_shelf();
    // Closes the session with its summary.
    void end_session();
    // A dumper came: the next cartridge, while a session waits for one.
    void dumper_arrived();

  private:
    void start_cartridge();
    void count(int outcome, bool verified);

    ShelfTab* tab_;
    QWidget* tab_widget_;
    DumpVerification* verification_;
    bool active_ = false;
    bool last_failed_ = false;  // the cartridge before gave no image
    QString library_;
    kestrel::ShelfTally tally_;
    std::function<bool(int proposed)> confirm_;
};
