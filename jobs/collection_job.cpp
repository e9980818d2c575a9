#include "jobs/collection_job.h"

CollectionJob::CollectionJob(QObject* parent) : QThread(parent) {}

CollectionJob::~CollectionJob() {
    stop();
    wait();
}

void CollectionJob::count(std::vector<kestrel::DatFile> dats, kestrel::CollectionPlaces places) {
    dats_ = std::move(dats);
    places_ = std::move(places);
    result_ = {};
    stop_ = false;
    start(QThread::LowPriority);
}

void CollectionJob::run() {
    result_ = kestrel::count_collection(dats_, places_, {}, &stop_);
}
