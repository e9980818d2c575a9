#pragma once
// What the window verifies its dumps with: the DATs of known-good dumps (every DAT in the
// user's DAT folder, plus files added one by one where there is no folder, or in earlier
// versions) and when a dump is read a second time. The added files and the second-read
// choice are remembered across runs (QSettings).
//
// The DAT folder is made when missing and watched: a DAT copied into it or taken out loads
// at once. Adding a DAT copies it into the folder, so that the window and kestrel-cli, which
// reads the same folder, see the same DATs.
//
// The dump and identify jobs read the library on their own threads, so it must not change
// while one runs: the tab holds it from a job's start until the job's thread has finished,
// and a reload asked for meanwhile waits until then. Everything here runs on the GUI thread.

#include <QFileSystemWatcher>
#include <QObject>
#include <QString>
#include <QStringList>

#include "catalog/dat_library.h"
#include "operations/dump/dump.h"

class DumpVerification : public QObject {
    Q_OBJECT
  public:
    // Reads the remembered choices and loads the DATs.
    explicit DumpVerification(QObject* parent = nullptr);

    const kestrel::DatLibrary& library() const { return library_; }
    // The DAT folder whose DATs always load; empty when the system names none.
    QString folder() const { return folder_; }
    // The files the user added, absolute paths, in the order added.
    QStringList added_files() const { return added_files_; }

    kestrel::SecondRead second_read() const { return second_read_; }
    void set_second_read(kestrel::SecondRead choice);

    // Copies the files into the DAT folder (a file whose content is there already is not
    // copied again; a taken name gets a number) and reloads; without a folder, adds them to
    // the list of added files. Returns the files that could not be copied.
    QStringList add_files(const QStringList& paths);
    // Takes added files off the list, moves files of the DAT folder into its "removed"
    // folder (which is not loaded), and reloads. Returns the files that could be neither.
    QStringList remove_files(const QStringList& paths);
    // Reads the folder and the added files again (files may have changed on disk).
    void reload();

    // A job is about to read the library / has stopped reading it.
    void hold();
    void release();
    // Whether a reload waits for a running dump.
    bool reload_waiting() const { return reload_waiting_; }

  signals:
    // The library was loaded again, or a reload now waits for the running dump.
    void changed();

  private:
    void store_added_files();
    // Copies `path` into the folder; false when it cannot.
    bool copy_into_folder(const QString& path);

    kestrel::DatLibrary library_;
    QString folder_;
    QStringList added_files_;
    QFileSystemWatcher folder_watch_;
    kestrel::SecondRead second_read_ = kestrel::SecondRead::WhenUnverified;
    int holds_ = 0;
    bool reload_waiting_ = false;
};
