#pragma once
// Counting the games of the DATs that the user has (operations/library/game_collection.h) on a
// thread of its own, since it reads and hashes every image file of the collection. The job
// holds copies of the DATs it counts, so that the window may load others meanwhile; its
// result is read once the thread has finished. The files the hash cache knows unchanged are
// not read again.

#include <QString>
#include <QThread>
#include <atomic>
#include <vector>

#include "catalog/dat_file.h"
#include "operations/library/game_collection.h"

class CollectionJob : public QThread {
    Q_OBJECT
  public:
    explicit CollectionJob(QObject* parent = nullptr);
    // Stops a count at work and waits for its thread.
    ~CollectionJob() override;

    // Starts counting `dats` in `places`. Only while the job is not running.
    void count(std::vector<kestrel::DatFile> dats, kestrel::CollectionPlaces places);
    // Ends a count at work early (its result then says `stopped`); finished() still comes.
    void stop() { stop_ = true; }

    // What the last count found, and the DATs it counted; read after finished().
    const kestrel::GameCollection& result() const { return result_; }
    const std::vector<kestrel::DatFile>& dats() const { return dats_; }
    // What the tab says of the hash cache after the last count: empty when it served.
    const QString& cache_note() const { return cache_note_; }

  protected:
    void run() override;

  private:
    std::vector<kestrel::DatFile> dats_;
    kestrel::CollectionPlaces places_;
    kestrel::GameCollection result_;
    QString cache_note_;
    std::atomic<bool> stop_{false};
};
