/*
 * Opens the hash cache for a command and turns trouble with it into messages, so that the run goes
 * on without a cache. A null pointer from open_hash_cache means there is none, and the other two
 * functions accept it, so callers can pass it on unchecked. tell_hash_cache_failure belongs after
 * the hashing, since it reports a failure met on the way.
 */
#include "cli/output/hash_cache_output.h"

#include "catalog/printable_text.h"

namespace kestrel::cli {
namespace {

const char* set_aside_text(CacheSetAside why) {
    switch (why) {
        case CacheSetAside::Damaged:
            return "was damaged";
        case CacheSetAside::Foreign:
            return "is another program's";
        case CacheSetAside::Newer:
            return "was made by a newer Kestrel";
        case CacheSetAside::Older:
            break;
    }
    return "was made by an older Kestrel";
}

}  // namespace

std::unique_ptr<HashCache> open_hash_cache(const CommandIo& io) {
    const std::filesystem::path file = HashCache::default_file();
    if (file.empty()) {
        io.message({"The hash cache has no folder (no home folder): every file is hashed"});
        return nullptr;
    }
    // set_aside and cache are tested separately: an old file may have been set aside and the new
    // one still fail to open, and then both messages appear.
    HashCacheOpening opening = HashCache::open(file);
    const std::string shown = printable(file.u8string());
    if (opening.set_aside)
        io.message({"The hash cache " + shown + " " + set_aside_text(*opening.set_aside) +
                    ": set aside as " + printable(opening.set_aside_as.u8string()) +
                    ", and a new one begun"});
    if (!opening.cache)
        io.message({"The hash cache could not be opened: " + shown + " (" +
                    printable(opening.failure) + "); every file is hashed"});
    // The move is needed because a member of a local is not moved by a plain return, and a
    // unique_ptr cannot be copied.
    return std::move(opening.cache);
}

void tell_hash_cache_failure(const HashCache* cache, const CommandIo& io) {
    if (cache && !cache->failure().empty())
        io.message({"The hash cache stopped being used: " + printable(cache->failure())});
}

nlohmann::json hash_cache_json(const HashCache* cache, std::size_t from_cache) {
    // The null pointer converts to JSON null.
    if (!cache)
        return nullptr;
    return {{"file", cache->file().u8string()}, {"from_cache", from_cache}};
}

}  // namespace kestrel::cli
