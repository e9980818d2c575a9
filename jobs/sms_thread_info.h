#pragma once
// The SMS identify job: prints the device's identity, resets the paging registers, hashes
// the 8 KiB window at 0x4000 and looks the key up in the SMS catalogue; a hit presets the
// panel's ROM SIZE.

#include <QString>
#include <QThread>
#include <atomic>

#include "catalog/dat_library.h"

class TabGui;

// Identifies the inserted Master System cartridge on its own thread.
class smsThreadInfo : public QThread {
    Q_OBJECT
  public:
    // A job with no owner yet; the tab sets owner before every start.
    explicit smsThreadInfo(QObject* parent = nullptr);

    std::atomic<int> cancel_flag{0};  // set by canceled()
    TabGui* owner = nullptr;          // the tab that started the run
    // The DATs whose serials name the cartridge (not owned; may be null).
    const kestrel::DatLibrary* dats = nullptr;

  signals:
    // One message line.
    void log(QString text);
    // Progress value ile against maximum max.
    void set_progress(int ile, int max);
    // Result of a run: 1 success, 0 failure.
    void error(int err);
    // At the end of every run: the cartridge's title, empty when nothing named it.
    void title_learned(QString title);
    // After title_learned: the game the header's serial named in the DATs, empty when none.
    void serial_game_learned(QString game);
    // At the end of every run: the kestrel::SmsMapper a dump is to read the cartridge with.
    void mapper_learned(int mapper);

  public slots:
    // Marks the job as cancelled.
    void canceled();

  protected:
    // One identify run.
    void run() override;
};
