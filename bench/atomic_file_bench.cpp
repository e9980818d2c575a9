// Figures of saving a dumped image: a 5 MiB MD image written in its forty 128 KiB pieces
// through AtomicFile (unnamed file, one fdatasync, link, rename, folder fsync), next to the
// least any durable save costs: the same pieces written over the file in place and one
// fdatasync. Both replace a 5 MiB file in a folder under /tmp.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/random_bytes.h"
#include "device/atomic_file.h"

namespace {

constexpr std::size_t kImageSize = 5 * 1024 * 1024;
constexpr std::size_t kPieceSize = 128 * 1024;

const std::vector<std::uint8_t>& image() {
    static const std::vector<std::uint8_t> bytes = kestrel::bench::random_bytes(kImageSize);
    return bytes;
}

// A fresh folder under /tmp, removed with everything in it.
class TempFolder {
  public:
    TempFolder() {
        std::string pattern = "/tmp/kestrel-atomic-bench-XXXXXX";
        if (mkdtemp(pattern.data())) {
            path_ = pattern;
        }
    }
    ~TempFolder() {
        if (!path_.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

bool save_atomically(const std::string& path) {
    kestrel::AtomicFile file;
    if (!file.open(path)) {
        return false;
    }
    for (std::size_t offset = 0; offset < kImageSize; offset += kPieceSize) {
        if (!file.write(image().data() + offset, kPieceSize)) {
            return false;
        }
    }
    return file.commit();
}

bool save_in_place(const std::string& path) {
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    bool saved = true;
    for (std::size_t offset = 0; saved && offset < kImageSize; offset += kPieceSize) {
        saved = write(fd, image().data() + offset, kPieceSize) == ssize_t{kPieceSize};
    }
    saved = saved && fdatasync(fd) == 0;
    return close(fd) == 0 && saved;
}

template <bool (*Save)(const std::string&)>
void BM_Save(benchmark::State& state) {
    TempFolder folder;
    const std::string path = folder.path() + "/game.md";
    if (folder.path().empty() || !Save(path)) {  // the file each run replaces
        state.SkipWithError("cannot save into a folder under /tmp");
        return;
    }
    for (auto _ : state) {
        if (!Save(path)) {
            state.SkipWithError("the save failed");
            return;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kImageSize));
}

// One save per repetition: the median over many single saves, and not too many megabytes
// through the shared disk.
void one_save_per_run(benchmark::internal::Benchmark* b) {
    b->Iterations(1)->Repetitions(21)->ReportAggregatesOnly(true)->UseRealTime()->Unit(
        benchmark::kMillisecond);
}

void BM_AtomicFileSave5MiBIn128KiBPieces(benchmark::State& state) {
    BM_Save<save_atomically>(state);
}
void BM_PlainWriteFdatasync5MiBIn128KiBPieces(benchmark::State& state) {
    BM_Save<save_in_place>(state);
}

BENCHMARK(BM_AtomicFileSave5MiBIn128KiBPieces)->Apply(one_save_per_run);
BENCHMARK(BM_PlainWriteFdatasync5MiBIn128KiBPieces)->Apply(one_save_per_run);

}  // namespace
