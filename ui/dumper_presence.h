#pragma once
// The dumper the window sees: which one is there (label and firmware), followed as its drive
// comes and goes, and the user's choices of what its coming does.

#include <QString>
#include <QStringList>
#include <QWidget>
#include <memory>

class QCheckBox;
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
    bool dumper_there() const { return !volumes_.isEmpty(); }
    // The user's choice to identify a cartridge as soon as its dumper comes (on at first).
    bool identifies_on_arrival() const;
    // The user's choice to offer the cartridge buttons only while a dumper is there.
    bool buttons_only_with_dumper() const;

    QLabel* dumper_label;            // "Dumper: LABEL, firmware ID", or that there is none
    QCheckBox* identify_on_arrival;  // remembered across runs
    QCheckBox* only_with_dumper;     // remembered across runs

  public slots:
    // Looks at the drives now. A dumper that shows up counts as come only when
    // `arrivals_count`: after a run the window started, the dumper it used is no newcomer.
    void look(bool arrivals_count = true);

  signals:
    // A dumper is there that was not at the last look.
    void arrived();
    // The dumpers or the user's choice of buttons changed.
    void changed();

  private:
    std::unique_ptr<kestrel::DumperWatch> watch_;
    QTimer* timer_;
    QStringList volumes_;  // of the dumpers there at the last look
};
