#pragma once
// The hashes of image files already read, kept in an SQLite database in the cache folder
// (cache_folder.h), so that a count of the collection or the shelf's look for an image
// already there reads only what changed. A file is known by its path and its identity
// (file_identity.h), an archive's entry also by its name, size and CRC-32: a file written
// again, replaced or moved is read again. Hashes are kept only of a file whose time is at
// least two seconds older than the moment its identity was taken, the step of the coarsest
// file system clock (FAT's): a change within one step of the clock would not show.
//
// Made for a cache that several Kestrel programs use at once and that a crash must not
// spoil: write-ahead logging, a busy timeout, every write in a transaction. A file that is
// damaged, that another program made, or that another version of Kestrel made is never
// read from: it is set aside (renamed, not deleted) and a new cache begun.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "device/file_identity.h"
#include "device/image_hashes.h"

struct sqlite3;
struct sqlite3_stmt;

namespace kestrel {

// What an image's hashes are kept under.
struct HashCacheKey {
    std::string path;  // absolute and normal, UTF-8
    // An archive's entry: its name, size and CRC-32 as the archive gives them; an empty
    // name and zeros for a file of its own.
    std::string entry;
    std::uint64_t entry_size = 0;
    std::uint32_t entry_crc = 0;
    FileIdentity file;  // the file's (the archive's) identity before it was read
};

// The key of the regular file at `path` (UTF-8) as it is now; none when it is not one.
std::optional<HashCacheKey> hash_cache_key(const std::string& path);

// Why a cache file was set aside.
enum class CacheSetAside {
    Damaged,  // SQLite found it damaged, or it is no database
    Foreign,  // another program's database
    Newer,    // made by a newer version of Kestrel
    Older,    // made by an older version of Kestrel
};

class HashCache;

struct HashCacheOpening {
    std::unique_ptr<HashCache> cache;  // none: no cache this time, `failure` says why
    std::string failure;
    std::optional<CacheSetAside> set_aside;  // a file there before was set aside
    std::filesystem::path set_aside_as;      // its new name
};

class HashCache {
  public:
    // The cache file in the cache folder; empty when there is no cache folder.
    static std::filesystem::path default_file();
    // Opens the cache `file`, making it and its folder when missing.
    static HashCacheOpening open(const std::filesystem::path& file);
    // Writes what is kept for writing.
    ~HashCache();
    HashCache(const HashCache&) = delete;
    HashCache& operator=(const HashCache&) = delete;

    // The hashes kept under `key`, when the file is as it was then.
    std::optional<ImageHashes> find(const HashCacheKey& key);
    // Keeps `hashes` under `key` when the key's time is old enough at `seen_ns` (the system
    // time, system_time_ns(), before the key was taken); written in batches.
    void store(const HashCacheKey& key, const ImageHashes& hashes, std::int64_t seen_ns);
    // Writes what store() kept, in one transaction.
    void flush();

    const std::filesystem::path& file() const { return file_; }
    // Why the cache stopped being used in this run (an error of SQLite); empty while it works.
    const std::string& failure() const { return failure_; }

  private:
    struct Kept {
        HashCacheKey key;
        ImageHashes hashes;
    };
    HashCache(std::filesystem::path file, sqlite3* database);
    bool prepare();
    void fail(const char* doing);
    bool write(const Kept& kept);

    std::filesystem::path file_;
    sqlite3* database_;
    sqlite3_stmt* find_ = nullptr;
    sqlite3_stmt* forget_ = nullptr;  // the other states of a file
    sqlite3_stmt* keep_ = nullptr;
    std::vector<Kept> kept_;
    std::string failure_;
};

}  // namespace kestrel
