#pragma once
// One cartridge of a shelf in the window: identified, dumped and kept in the library folder
// by the core (operations/shelf/shelf.h), on the job's own thread.

#include <QString>
#include <QThread>
#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>

#include "catalog/dat_library.h"
#include "device/console.h"
#include "jobs/diagnosis_signal.h"
#include "operations/dump/dump.h"
#include "operations/library/image_library.h"

class ShelfJob : public QThread {
    Q_OBJECT
  public:
    explicit ShelfJob(QObject* parent = nullptr);

    // Inputs, written before each start.
    kestrel::Console console = kestrel::Console::MD;
    QString file_name;                          // the library folder, as the log names it
    const kestrel::DatLibrary* dats = nullptr;  // not owned; may be null
    kestrel::SecondRead second_read = kestrel::SecondRead::WhenUnverified;
    kestrel::ImageForm form = kestrel::ImageForm::Plain;  // plain images or TorrentZip archives
    // Asked on the window's thread (the job waits) when nothing states the cartridge's size:
    // the size the user confirms, or none.
    std::function<std::optional<std::uint32_t>()> confirm_size;
    std::atomic<int> cancel_flag{0};

  signals:
    void log(QString text);
    void set_progress(int ile, int max);
    // The end of a cartridge: 1 when the library has its image, 0 when not.
    void error(int err);
    // After the cartridge's lines and before error: what became of it, as a ShelfOutcome,
    // and whether a DAT, the catalogue or the checksum vouched for the image.
    void cartridge_done(int outcome, bool verified);
    // What differing reads said of the contacts, for the window's picture.
    void reads_diagnosed(const kestrel::Diagnosis& diagnosis);
    // A DAT, the catalogue or the checksum vouched for the cartridge's image.
    void image_verified();

  public slots:
    void canceled();

  protected:
    void run() override;
};
