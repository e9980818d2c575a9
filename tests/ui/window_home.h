#pragma once
// A home of the test's own for the window: the data folder that holds the DAT folder
// (XDG_DATA_HOME) and the folder QSettings keeps the remembered choices in, both in a
// temporary folder. On Windows the DAT folder and the save vault are the user's own, which
// must hold nothing yet and are removed again, and the dump history found is set aside. Build it
// after the QApplication and before any window.

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <cstdint>

namespace kestrel::uitest {

class WindowHome {
  public:
    WindowHome();
    // Puts XDG_DATA_HOME back as it was (on Windows: removes the DAT folder and the vault).
    ~WindowHome();
    WindowHome(const WindowHome&) = delete;
    WindowHome& operator=(const WindowHome&) = delete;

    // The DAT folder the window loads every DAT of (it need not exist yet).
    QString dat_folder() const;
    // Writes `text` to `name` in the DAT folder; returns its path.
    QString write_dat(const QString& name, const QByteArray& text) const;
    // Writes `text` to `name` in a folder of the home outside the DAT folder.
    QString write_other_file(const QString& name, const QByteArray& text) const;
    // The home itself.
    QString path() const { return dir_.path(); }

  private:
    QTemporaryDir dir_;
    QString dat_folder_;
    QString save_folder_;    // Windows: the user's save vault
    QString history_;        // Windows: the user's dump history
    QString history_aside_;  // Windows: where the history found is kept meanwhile
    QByteArray old_data_home_;
    bool had_data_home_ = false;
};

// A Logiqx XML DAT named `dat_name`, version `version`, with one game of one ROM.
QByteArray one_game_dat(const QString& dat_name, const QString& version, const QString& game,
                        const QString& rom, std::uint64_t size, std::uint32_t crc);

}  // namespace kestrel::uitest
