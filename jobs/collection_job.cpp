#include "jobs/collection_job.h"

#include "operations/library/hash_cache.h"

CollectionJob::CollectionJob(QObject* parent) : QThread(parent) {}

CollectionJob::~CollectionJob() {
    stop();
    wait();
}

void CollectionJob::count(std::vector<kestrel::DatFile> dats, kestrel::CollectionPlaces places) {
    dats_ = std::move(dats);
    places_ = std::move(places);
    result_ = {};
    cache_note_.clear();
    stop_ = false;
    start(QThread::LowPriority);
}

void CollectionJob::run() {
    const std::filesystem::path file = kestrel::HashCache::default_file();
    kestrel::HashCacheOpening opening;
    if (file.empty())
        opening.failure = "no cache folder";
    else
        opening = kestrel::HashCache::open(file);
    if (opening.set_aside)
        cache_note_ = tr("The hash cache was set aside as %1, and a new one begun.")
                          .arg(QString::fromStdString(opening.set_aside_as.u8string()));
    if (!opening.cache)
        cache_note_ = tr("The hash cache could not be opened (%1): every file was read.")
                          .arg(QString::fromStdString(opening.failure));
    result_ = kestrel::count_collection(dats_, places_, {}, &stop_, opening.cache.get());
    if (opening.cache && !opening.cache->failure().empty())
        cache_note_ = tr("The hash cache stopped being used: %1")
                          .arg(QString::fromStdString(opening.cache->failure()));
}
