#pragma once
// The hash cache's part in a run over image files (the collection, verify): each file's key
// taken before it is read, the hashes the cache holds for a file unchanged since, and the
// hashes of each file read kept under the key it had before it was read. A file changed
// while it was read is thus read again next time, whatever it held.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "operations/library/hash_cache.h"
#include "operations/library/image_files.h"

namespace kestrel {

// How a run uses the cache.
enum class CacheUse {
    Answer,   // an unchanged file's hashes come from the cache; the others are kept in it
    Refresh,  // every file is read and hashed, and the cache kept up to date with them
};

class CachedHashes {
  public:
    // With no cache, nothing is looked up or kept.
    CachedHashes(HashCache* cache, CacheUse use) : cache_(cache), use_(use) {}

    // Takes the key of each of `files`, and sets `cached` of those the cache answers for.
    void look_up(std::vector<ImageFile>& files);
    // Keeps the hashes found for files[index] (of look_up's files) read in this run.
    void keep(std::size_t index, const ImageHashes& hashes);
    // Writes what was kept.
    void flush();

    // How many files the cache answered for.
    std::size_t answered() const { return answered_; }

  private:
    HashCache* cache_;
    CacheUse use_;
    std::int64_t seen_ns_ = 0;
    std::vector<std::optional<HashCacheKey>> keys_;
    std::size_t answered_ = 0;
};

}  // namespace kestrel
