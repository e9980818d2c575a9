#pragma once
// The dumper the window sees: which one is there (label and firmware), followed as its drive
// comes and goes, the user's choices of what its coming does, and where several dumpers are
// there, which one the operations use.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>
#include <vector>

#include "operations/dumper/dumper_drives.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QTimer;

namespace kestrel {
class DumperWatch;
}

class DumperPresence : public QWidget {
    Q_OBJECT
  public:
    // Takes a first look at the drives at once: a dumper there at the start has not "come".
    explicit DumperPresence(QWidget* parent = nullptr);
    ~DumperPresence() override;

    // Whether a dumper was there at the last look.
    bool dumper_there() const { return !dumpers_.empty(); }
    // The dumper the operations use, in words ("KESTREL, firmware KST FW, on E:"), while
    // several are there; empty while one or none is.
    QString chosen_dumper_text() const;
    // The user's choice to identify a cartridge as soon as its dumper comes (on at first).
    bool identifies_on_arrival() const;
    // The user's choice to offer the cartridge buttons only while a dumper is there.
    bool buttons_only_with_dumper() const;

    QLabel* dumper_label;            // "Dumper: LABEL, firmware ID", or that there is none
    QComboBox* dumper_choice;        // which dumper the operations use, shown with several
    QCheckBox* identify_on_arrival;  // remembered across runs
    QCheckBox* only_with_dumper;     // remembered across runs

  public slots:
    // Looks at the drives now. A dumper that shows up counts as come only when
    // `arrivals_count`: after a run the window started, the dumper it used is no newcomer.
    void look(bool arrivals_count = true);

  signals:
    // A dumper is there that was not at the last look, and it is the one the operations
    // use: none of the dumpers there before stayed.
    void arrived();
    // A dumper came beside the one the operations use, which they go on using.
    void another_arrived(const QString& newcomer, const QString& used);
    // The dumpers or the user's choice of buttons changed.
    void changed();

  private:
    // Shows the dumpers of the last look and hands the choice to the operations.
    void show_dumpers();
    void use_chosen();

    std::unique_ptr<kestrel::DumperWatch> watch_;
    QTimer* timer_;
    std::vector<kestrel::DumperDrive> dumpers_;  // there at the last look
    QString chosen_;                             // the key of the dumper the operations use
};
