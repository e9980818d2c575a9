#include "operations/library/verify_collection.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

namespace kestrel {
namespace {

// A file's hashing comes in two halves of about equal cost: even units are its MD5, odd ones
// its CRC-32, SHA-1 and SHA-256.
constexpr std::size_t kHalves = 2;

// One run over a collection: the workers' shared state.
class CollectionRun {
  public:
    CollectionRun(const std::vector<ImageFile>& files, const DatLibrary* dats)
        : files_(files), dats_(dats), states_(files.size()) {}

    // A worker's loop: takes halves until none is left.
    void work();
    // Hands out no more halves: the workers end once the halves they hold are done.
    void stop() { next_unit_ = units(); }
    // Reports the progress and, in the files' order, each file's result as they come.
    CollectionSummary report(const CollectionSink& sink);

  private:
    enum class Stage { Waiting, Reading, Read, Done };
    struct FileState {
        Stage stage = Stage::Waiting;
        std::vector<std::uint8_t> image;  // while its halves are hashed
        std::string md5;
        ImageHashes others;
        std::size_t halves_left = kHalves;
        VerifyResult result;
    };

    std::size_t units() const { return files_.size() * kHalves; }
    bool take_image(std::size_t index);
    void half_done(std::size_t index);
    void end_file(std::size_t index, VerifyResult result);

    const std::vector<ImageFile>& files_;
    const DatLibrary* dats_;
    std::vector<FileState> states_;
    std::atomic<std::size_t> next_unit_{0};
    std::mutex mutex_;
    // The memory of images already checked, for the next ones: as many as were ever checked
    // at once, at most one more than the workers.
    std::vector<std::vector<std::uint8_t>> spare_;
    std::condition_variable read_;  // a file was read, or could not be
    std::condition_variable done_;  // a file's check ended
    std::size_t files_done_ = 0;
    std::uint64_t bytes_done_ = 0;
};

void CollectionRun::work() {
    for (;;) {
        const std::size_t unit = next_unit_.fetch_add(1);
        if (unit >= units())
            return;
        const std::size_t index = unit / kHalves;
        if (!take_image(index))
            continue;
        // The image stays as it is until both halves are done; each half writes its own. The
        // hashes of a file the cache answered for are known: it is read for its checks alone.
        FileState& state = states_[index];
        const bool known = files_[index].cached.has_value();
        if (!known && unit % kHalves == 0)
            state.md5 = md5_of(state.image.data(), state.image.size());
        else if (!known)
            state.others = hashes_but_md5(state.image.data(), state.image.size());
        half_done(index);
    }
}

// The file's bytes for one of its halves: the first half to come reads the file, the other
// waits for it. False when the file could not be read, and so is done.
bool CollectionRun::take_image(std::size_t index) {
    std::unique_lock<std::mutex> lock(mutex_);
    FileState& state = states_[index];
    if (state.stage != Stage::Waiting) {
        read_.wait(lock, [&state] { return state.stage != Stage::Reading; });
        return state.stage == Stage::Read;
    }
    const ImageFile& file = files_[index];
    if (file.failure) {
        end_file(index, {std::nullopt, *file.failure});
        return false;
    }
    state.stage = Stage::Reading;
    std::vector<std::uint8_t> buffer;
    if (!spare_.empty()) {
        buffer = std::move(spare_.back());
        spare_.pop_back();
    }
    lock.unlock();
    ImageBytes image = read_image(file, std::move(buffer));
    lock.lock();
    if (image.failure) {
        end_file(index, {std::nullopt, *image.failure});
        read_.notify_all();
        return false;
    }
    state.image = std::move(image.bytes);
    state.stage = Stage::Read;
    read_.notify_all();
    return true;
}

// The last of a file's halves judges it with both halves' hashes.
void CollectionRun::half_done(std::size_t index) {
    FileState& state = states_[index];
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (--state.halves_left > 0)
            return;
    }
    ImageHashes hashes = files_[index].cached ? *files_[index].cached : std::move(state.others);
    if (!files_[index].cached)
        hashes.md5 = std::move(state.md5);
    VerifyResult result{judge_image(files_[index].console, state.image, std::move(hashes), dats_),
                        VerifyFailure::ReadFailed};
    std::lock_guard<std::mutex> lock(mutex_);
    spare_.push_back(std::move(state.image));
    end_file(index, std::move(result));
}

// Called with the lock held.
void CollectionRun::end_file(std::size_t index, VerifyResult result) {
    FileState& state = states_[index];
    state.result = std::move(result);
    state.stage = Stage::Done;
    ++files_done_;
    bytes_done_ += files_[index].size;
    done_.notify_all();
}

void count(CollectionSummary& summary, VerifyOutcome outcome) {
    switch (outcome) {
        case VerifyOutcome::DatVerified:
            ++summary.dat_verified;
            break;
        case VerifyOutcome::Vouched:
            ++summary.vouched;
            break;
        case VerifyOutcome::Nothing:
            ++summary.nothing;
            break;
        case VerifyOutcome::Conflict:
            ++summary.conflicts;
            break;
        case VerifyOutcome::Unreadable:
            ++summary.unreadable;
            break;
    }
}

CollectionSummary CollectionRun::report(const CollectionSink& sink) {
    CollectionSummary summary;
    summary.files = files_.size();
    std::uint64_t bytes = 0;
    for (const ImageFile& file : files_)
        bytes += file.size;
    std::size_t next = 0;            // the next file to report
    std::size_t files_reported = 0;  // files done when progress was last reported
    sink(CollectionProgress{0, files_.size(), 0, bytes});
    while (next < files_.size()) {
        std::unique_lock<std::mutex> lock(mutex_);
        done_.wait(lock, [&] { return files_done_ > files_reported; });
        files_reported = files_done_;
        const CollectionProgress progress{files_done_, files_.size(), bytes_done_, bytes};
        // A file's result stays as it is once done: it is read without the lock.
        std::size_t ready = next;
        while (ready < files_.size() && states_[ready].stage == Stage::Done)
            ++ready;
        lock.unlock();
        for (; next < ready; ++next) {
            const VerifyOutcome outcome = outcome_of(states_[next].result);
            count(summary, outcome);
            sink(CollectionFileChecked{next, files_[next], states_[next].result, outcome});
        }
        sink(progress);
    }
    return summary;
}

// Ends the run, however the caller's reporting ends: no worker outlives it.
class Workers {
  public:
    explicit Workers(CollectionRun& run) : run_(run) {}
    ~Workers() {
        run_.stop();
        for (std::thread& thread : threads_)
            thread.join();
    }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;

    // Starts up to `count` workers; false when not one could be started.
    bool start(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            try {
                threads_.emplace_back([this] { run_.work(); });
            } catch (const std::system_error&) {
                break;
            }
        }
        return !threads_.empty();
    }

  private:
    CollectionRun& run_;
    std::vector<std::thread> threads_;
};

}  // namespace

VerifyOutcome outcome_of(const VerifyResult& result) {
    if (!result.verdict)
        return VerifyOutcome::Unreadable;
    if (!result.verdict->conflicts.empty())
        return VerifyOutcome::Conflict;
    switch (result.verdict->witness) {
        case DumpWitness::Dat:
            return VerifyOutcome::DatVerified;
        case DumpWitness::CatalogImageCrc:
        case DumpWitness::InternalChecksum:
            return VerifyOutcome::Vouched;
        case DumpWitness::SecondRead:
        case DumpWitness::Nothing:
            break;
    }
    return VerifyOutcome::Nothing;
}

bool CollectionSummary::all_vouched() const {
    return files > 0 && dat_verified + vouched == files;
}

CollectionSummary verify_collection(const std::vector<ImageFile>& files, const DatLibrary* dats,
                                    const CollectionSink& sink, unsigned threads) {
    CollectionRun run(files, dats);
    const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
    const std::size_t wanted =
        std::min<std::size_t>(threads ? threads : cores, files.size() * kHalves);
    Workers workers(run);
    // Without a thread to be had, the caller's does the work before it reports.
    if (!workers.start(wanted))
        run.work();
    return run.report(sink);
}

}  // namespace kestrel
