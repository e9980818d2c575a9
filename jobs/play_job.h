#pragma once
// Play in the window: the core's play session (operations/play/play.h) on the job's own thread, in
// two runs. The first finds the emulator, the image and the save, runs the emulator until it
// ends (or is stopped) and takes its save; the window then asks, and the second run writes the
// new save onto the cartridge. The dumper is not held while the emulator runs.

#include <QString>
#include <QThread>
#include <atomic>
#include <functional>
#include <memory>

#include "catalog/dat_library.h"
#include "device/console.h"
#include "jobs/diagnosis_signal.h"
#include "operations/play/play.h"

class PlayJob : public QThread {
    Q_OBJECT
  public:
    enum class Phase { Play, WriteBack };

    explicit PlayJob(QObject* parent = nullptr);
    ~PlayJob() override;

    // Inputs, written before a start: the phase; for Play the console, the ROM file (empty:
    // the cartridge in the dumper's), the emulator ("mednafen"; empty: the first installed)
    // and its command line (empty: its own).
    Phase phase = Phase::Play;
    kestrel::Console console = kestrel::Console::MD;
    QString rom;
    QString emulator;
    QString arguments;
    QString file_name;  // the library folder a cartridge not found there is dumped into
    const kestrel::DatLibrary* dats = nullptr;  // not owned; may be null
    // Asked on the window's thread (the job waits) when nothing vouches for the image.
    std::function<bool(const QString& image)> confirm_unvouched;
    std::atomic<int> cancel_flag{0};  // Play: stops the emulator; its save is still taken

    // The session of the last Play run, for the window to read once a run has finished; null
    // before the first.
    const kestrel::PlaySession* session() const { return session_.get(); }
    // Ends the last session without a write-back, so that its game may be played again.
    // Called while the job does not run.
    void finish_session();

  signals:
    void log(QString text);
    void set_progress(int ile, int max);
    // Play: the DATs are read no more until the write-back (the emulator may run for hours).
    void prepared();
    // The emulator started on the game.
    void playing(QString game, QString emulator);
    // A run ended, as a PlayOutcome: Play's last step (its save taken, or what stopped it),
    // or WriteBack's.
    void ended(int outcome);
    // A dump's: what differing reads said of the contacts, and that something vouched for it.
    void reads_diagnosed(const kestrel::Diagnosis& diagnosis);
    void image_verified();

  public slots:
    void canceled();

  protected:
    void run() override;

  private:
    void play();
    void write_back();

    std::unique_ptr<kestrel::PlaySession> session_;
};
