#include "operations/library/cached_hashes.h"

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
        keys_[index] = hash_cache_key(file.path);
        // An archive's entry is known by the archive's identity and by what its directory
        // lists of it (a 7z lists no CRC-32 before the entry is read: the archive's identity
        // then stands for it alone).
        if (keys_[index] && file.entry) {
            if (!file.entry->size) {
                keys_[index].reset();
                continue;
            }
            keys_[index]->entry = file.entry->name;
            keys_[index]->entry_size = *file.entry->size;
            keys_[index]->entry_crc = file.entry->crc32.value_or(0);
        }
        if (use_ == CacheUse::Answer && keys_[index])
            file.cached = cache_->find(*keys_[index]);
        if (file.cached) {
            file.size = file.entry ? keys_[index]->entry_size : keys_[index]->file.size;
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
