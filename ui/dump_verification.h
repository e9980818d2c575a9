#pragma once
// What the window verifies its dumps with: the DATs of known-good dumps (every DAT in the
// user's DAT folder, plus files the user added one by one) and when a dump is read a second
// time. The added files and the second-read choice are remembered across runs (QSettings).
//
// The dump and identify jobs read the library on their own threads, so it must not change
// while one runs: the tab holds it from a job's start until the job's thread has finished,
// and a reload asked for meanwhile waits until then. Everything here runs on the GUI thread.

#include <QObject>
#include <QString>
#include <QStringList>

#include "catalog/dat_library.h"
#include "operations/dump.h"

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

    // Adds files not listed yet and reloads.
    void add_files(const QStringList& paths);
    // Takes added files off the list and reloads.
    void remove_files(const QStringList& paths);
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

    kestrel::DatLibrary library_;
    QString folder_;
    QStringList added_files_;
    kestrel::SecondRead second_read_ = kestrel::SecondRead::WhenUnverified;
    int holds_ = 0;
    bool reload_waiting_ = false;
};
