#pragma once
// The SMS dump job: reads rom_size bytes of the cartridge through the 8-bit window, as three
// fixed 16 KiB windows or bank by bank, and saves them unchanged to file_name, reporting
// the file's CRC-32.

#include <QString>
#include <QThread>
#include <atomic>

#include "jobs/diagnosis_signal.h"
#include "operations/dump/dump.h"

// Dumps the inserted Master System cartridge's ROM to a file on its own thread.
class smsThreadDump : public QThread {
    Q_OBJECT
  public:
    // A job with no output path yet; the tab sets file_name and rom_size before every start.
    explicit smsThreadDump(QObject* parent = nullptr);

    std::atomic<int> cancel_flag{0};  // set by canceled(); a run stops after its current read
    QString file_name;                // path of the image file
    int rom_size = 0;                 // bytes to dump
    // The DATs that verify the image (not owned; may be null), and when to read twice.
    const kestrel::DatLibrary* dats = nullptr;
    kestrel::SecondRead second_read = kestrel::SecondRead::WhenUnverified;
    // The game Info named from the header's serial, empty when it named none: a saved image
    // that no DAT entry of it verifies is said not to be that game.
    QString serial_game;
    // The mapper the last Info found (Sega unless it found another).
    kestrel::SmsMapper mapper = kestrel::SmsMapper::Sega;

  signals:
    // One message line.
    void log(QString text);
    // Progress value ile against maximum max.
    void set_progress(int ile, int max);
    // Result of a run: 1 success, 0 failure.
    void error(int err);
    // A saved image is not the game serial_game names: that name is not to be proposed again.
    void serial_game_refuted();
    // The dump's reads differed, or agreed on an image that names a stuck line: what they
    // say of the cartridge's contacts, for the window's picture.
    void reads_diagnosed(const kestrel::Diagnosis& diagnosis);
    // A DAT, the catalogue or the checksum vouched for the image the dump saved.
    void image_verified();

  public slots:
    // Asks a running dump to stop after its current window or bank.
    void canceled();

  protected:
    // One dump run.
    void run() override;
};
