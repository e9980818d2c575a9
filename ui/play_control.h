#pragma once
// Play in the dump tab: the Play button (once Info identified a cartridge; the Saves tab plays
// a chosen game's ROM through play_rom), "Emulator…" for the emulator and its command line,
// and the status line while the emulator runs. The window stays usable meanwhile; Write SRAM
// waits until the play ends. Once the game saved, the user is asked whether the new save goes
// onto the cartridge.

#include <QObject>
#include <QString>
#include <memory>

#include "ui/play_prompts.h"

class ControlTab;
class DumpVerification;
class PlayJob;
class QLabel;
class QPushButton;
class QWidget;

class PlayControl : public QObject {
    Q_OBJECT
  public:
    // Makes its buttons, status line and job, in `tab_widget` (also the dialogs' parent); the
    // tab places them and wires the job's log, progress and picture of the reads to itself.
    // A run reads `verification`'s DATs, held until the emulator starts, and while a new save
    // is written back.
    PlayControl(ControlTab* tab, QWidget* tab_widget, DumpVerification* verification);
    // Stops an emulator still running (its save is still taken) and waits for the job.
    ~PlayControl() override;

    // Replaces what Play asks the user through (message boxes at first).
    void set_prompts(std::unique_ptr<PlayPrompts> prompts);
    // Whether Info identified the cartridge in the dumper: Play is offered then.
    void set_cartridge_identified(bool identified);
    // Whether a play runs (from its start until its save is back), and its game.
    bool playing() const;
    QString playing_game() const { return game_; }

    QPushButton* play_button;      // "Play", and "Stop the emulator" while one runs
    QPushButton* settings_button;  // "Emulator…"
    QLabel* status_line;           // "Playing <game> in <emulator>; …" while it runs
    PlayJob* job;

  public slots:
    // Plays the cartridge in the dumper, of the tab's active console.
    void play_cartridge();
    // Plays the ROM file `rom` of console `console_type` (MD or SMS), with the vault's save.
    void play_rom(const QString& rom, int console_type);

  private:
    void start(const QString& rom, int console_type);
    void started(const QString& game, const QString& emulator);
    void ended(int outcome);
    void update_button();

    ControlTab* tab_;
    QWidget* tab_widget_;
    DumpVerification* verification_;
    std::unique_ptr<PlayPrompts> prompts_;
    bool identified_ = false;
    QString game_;
};
