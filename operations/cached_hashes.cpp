/*
 * Answers image hashes from a cache and stores newly computed ones. look_up comes first: it takes
 * the time and the per-file keys that keep uses under the same index. Without a cache, all three
 * methods do nothing.
 */
#include "operations/cached_hashes.h"

namespace kestrel {

void CachedHashes::look_up(std::vector<ImageFile>& files) {
    if (!cache_)
        return;
    // Before any key: a change after its key was taken is later than this.
    seen_ns_ = system_time_ns();
    keys_.assign(files.size(), std::nullopt);
    for (std::size_t index = 0; index < files.size(); ++index) {
        ImageFile& file = files[index];
        if (file.failure)
            continue;
        // A file skipped for its failure keeps an empty key, so keep stores nothing for it.
        keys_[index] = hash_cache_key(file.path);
        if (use_ == CacheUse::Answer && keys_[index])
            file.cached = cache_->find(*keys_[index]);
        if (file.cached) {
            file.size = keys_[index]->file.size;
            ++answered_;
        }
    }
}

void CachedHashes::keep(std::size_t index, const ImageHashes& hashes) {
    if (cache_ && index < keys_.size() && keys_[index])
        cache_->store(*keys_[index], hashes, seen_ns_);
}

void CachedHashes::flush() {
    if (cache_)
        cache_->flush();
}

}  // namespace kestrel
