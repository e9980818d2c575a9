#pragma once
// The save-memory job: Read SRAM (the cartridge's save memory into the save vault and a
// file) or Write SRAM (a save file or a vault version into it, the cartridge's save kept in
// the vault first), for MD or SMS, on its own thread. Its signals are shaped like the dump
// jobs'.

#include <QString>
#include <QThread>
#include <atomic>

#include "device/console.h"
#include "operations/saves/save_layout.h"
#include "operations/saves/save_memory_location.h"

class SaveMemoryJob : public QThread {
    Q_OBJECT
  public:
    enum class Direction { Read, Write };

    explicit SaveMemoryJob(QObject* parent = nullptr);

    // Set by the tab before every start.
    Direction direction = Direction::Read;
    kestrel::Console console = kestrel::Console::MD;
    QString file_name;  // the save file; Read SRAM: empty for the vault alone
    QString version;    // Write SRAM: this vault version rather than a file, when not empty
    kestrel::SaveLayout layout = kestrel::kDefaultSaveLayout;  // MD Read SRAM
    kestrel::MdSaveSettings md;                                // the panel's RAM and ROM settings
    bool other_game_allowed = false;  // Write SRAM: a version of another cartridge's game too
    std::atomic<int> cancel_flag{0};  // set by canceled(); honoured before anything is written

  signals:
    void log(QString text);
    void set_progress(int ile, int max);
    // Result of a run: 1 success, 0 failure.
    void error(int err);
    // Write SRAM refused a vault version of another game than the cartridge's; both named.
    void other_game_refused(QString cartridge, QString save);

  public slots:
    void canceled();

  protected:
    void run() override;
};
