#include "operations/library/hash_cache.h"

#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <ctime>
#include <system_error>

#include "operations/library/cache_folder.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

// "Kest": the cache's own mark in the database header, so that another program's database
// under this name is not taken for it.
constexpr std::int32_t kApplicationId = 0x4B657374;
// The layout of the table; a cache of another layout is set aside.
constexpr int kLayoutVersion = 1;
// How long a write waits for another program's to end before it gives up.
constexpr int kBusyTimeoutMs = 10'000;
// The step of the coarsest file system clock (FAT's two seconds).
constexpr std::int64_t kClockStepNs = 2'000'000'000;
// How many hashes are kept before they are written in one transaction.
constexpr std::size_t kBatch = 256;

constexpr const char* kLayout = R"(
CREATE TABLE image_hashes (
    path TEXT NOT NULL,
    entry TEXT NOT NULL,
    entry_size INTEGER NOT NULL,
    entry_crc INTEGER NOT NULL,
    size INTEGER NOT NULL,
    modified_ns INTEGER NOT NULL,
    volume INTEGER NOT NULL,
    file INTEGER NOT NULL,
    crc32 INTEGER NOT NULL,
    md5 TEXT NOT NULL,
    sha1 TEXT NOT NULL,
    sha256 TEXT NOT NULL,
    PRIMARY KEY (path, entry, entry_size, entry_crc)
) WITHOUT ROWID;
)";

// SQLite keeps 64-bit signed integers: unsigned values are kept by their bits.
sqlite3_int64 as_stored(std::uint64_t value) {
    return static_cast<sqlite3_int64>(value);
}

bool damage(int code) {
    const int primary = code & 0xff;
    return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}

// What a database file opened as the cache holds.
enum class Found { Cache, Empty, Damaged, Foreign, Newer, Older, Unusable };

struct Examined {
    Found found;
    std::string error;  // Unusable: SQLite's words
};

// The first column of the one row of `sql`, as a number.
int single_number(sqlite3* database, const char* sql, sqlite3_int64& value) {
    sqlite3_stmt* statement = nullptr;
    int code = sqlite3_prepare_v2(database, sql, -1, &statement, nullptr);
    if (code == SQLITE_OK) {
        code = sqlite3_step(statement);
        if (code == SQLITE_ROW) {
            value = sqlite3_column_int64(statement, 0);
            code = SQLITE_OK;
        }
    }
    sqlite3_finalize(statement);
    return code;
}

// SQLite's quick look over every page: "ok", or what it found.
int quick_check(sqlite3* database, bool& sound) {
    sqlite3_stmt* statement = nullptr;
    int code = sqlite3_prepare_v2(database, "PRAGMA quick_check(1)", -1, &statement, nullptr);
    if (code == SQLITE_OK) {
        code = sqlite3_step(statement);
        if (code == SQLITE_ROW) {
            const auto* text = sqlite3_column_text(statement, 0);
            sound = text && std::string(reinterpret_cast<const char*>(text)) == "ok";
            code = SQLITE_OK;
        }
    }
    sqlite3_finalize(statement);
    return code;
}

Examined examine(sqlite3* database) {
    sqlite3_int64 application = 0, version = 0, tables = 0;
    int code = single_number(database, "PRAGMA application_id", application);
    if (code == SQLITE_OK)
        code = single_number(database, "PRAGMA user_version", version);
    if (code == SQLITE_OK)
        code = single_number(database, "SELECT count(*) FROM sqlite_master", tables);
    bool sound = true;
    if (code == SQLITE_OK && tables > 0)
        code = quick_check(database, sound);
    if (damage(code) || !sound)
        return {Found::Damaged, {}};
    if (code != SQLITE_OK)
        return {Found::Unusable, sqlite3_errstr(code)};
    if (application == 0 && version == 0 && tables == 0)
        return {Found::Empty, {}};
    if (application != kApplicationId)
        return {Found::Foreign, {}};
    if (version > kLayoutVersion)
        return {Found::Newer, {}};
    if (version < kLayoutVersion)
        return {Found::Older, {}};
    return {Found::Cache, {}};
}

// examine() in one read transaction: its three looks see one state of the file, never the
// header of an empty file and then the table another program has just laid out in it.
Examined examine_at_once(sqlite3* database) {
    const int code = sqlite3_exec(database, "BEGIN", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK)
        return {damage(code) ? Found::Damaged : Found::Unusable, sqlite3_errstr(code)};
    const Examined examined = examine(database);
    if (sqlite3_get_autocommit(database) == 0)
        sqlite3_exec(database, "ROLLBACK", nullptr, nullptr, nullptr);
    return examined;
}

// Lays the table out in an empty database, unless another program did meanwhile.
Examined lay_out(sqlite3* database) {
    int code = sqlite3_exec(database, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    if (code != SQLITE_OK)
        return {damage(code) ? Found::Damaged : Found::Unusable, sqlite3_errstr(code)};
    Examined examined = examine(database);
    if (examined.found == Found::Empty) {
        const std::string layout =
            std::string(kLayout) + "PRAGMA application_id = " + std::to_string(kApplicationId) +
            "; PRAGMA user_version = " + std::to_string(kLayoutVersion) + ";";
        code = sqlite3_exec(database, layout.c_str(), nullptr, nullptr, nullptr);
        if (code == SQLITE_OK)
            code = sqlite3_exec(database, "COMMIT", nullptr, nullptr, nullptr);
        examined = code == SQLITE_OK ? Examined{Found::Cache, {}}
                                     : Examined{Found::Unusable, sqlite3_errstr(code)};
    }
    if (sqlite3_get_autocommit(database) == 0)
        sqlite3_exec(database, "ROLLBACK", nullptr, nullptr, nullptr);
    return examined;
}

const char* aside_word(CacheSetAside why) {
    switch (why) {
        case CacheSetAside::Damaged:
            return "damaged";
        case CacheSetAside::Foreign:
            return "foreign";
        case CacheSetAside::Newer:
            return "newer";
        case CacheSetAside::Older:
            break;
    }
    return "older";
}

// "hashes.sqlite.damaged-20270104T071500Z", numbered when that name is taken.
fs::path aside_name(const fs::path& file, CacheSetAside why) {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
#ifdef _WIN32
    gmtime_s(&utc, &now);
#else
    gmtime_r(&now, &utc);
#endif
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%dT%H%M%SZ", &utc);
    // Appended to the path as it is: a name of any script stays as it was.
    fs::path base = file;
    base += std::string(".") + aside_word(why) + "-" + stamp;
    fs::path name = base;
    std::error_code error;
    for (int number = 2; fs::exists(name, error) && number < 100; ++number) {
        name = base;
        name += "-" + std::to_string(number);
    }
    return name;
}

// The files SQLite keeps beside a database: its write-ahead log, the log's index, and the
// rollback journal. They go with the database, or a new one would take them for its own.
constexpr const char* kCompanions[] = {"-wal", "-shm", "-journal"};

// Renames `file` and its companions to `aside`: the companions first, so that a database is
// never left at the name without the log it needs, nor a log without its database.
bool set_aside(const fs::path& file, const fs::path& aside, std::string& failure) {
    std::error_code error;
    for (const char* companion : kCompanions) {
        fs::path from = file, to = aside;
        from += companion;
        to += companion;
        if (!fs::exists(from, error))
            continue;
        fs::rename(from, to, error);
        if (error)
            break;
    }
    if (!error)
        fs::rename(file, aside, error);
    if (error)
        failure = "it could not be set aside: " + error.message();
    return !error;
}

bool is_hex(const unsigned char* text, std::size_t length) {
    if (!text)
        return false;
    for (std::size_t i = 0; i < length; ++i)
        if (!std::isxdigit(text[i]) || std::isupper(text[i]))
            return false;
    return text[length] == '\0';
}

// A digest column read back: lower-case hexadecimal of the digest's length, else nothing.
std::optional<std::string> digest(sqlite3_stmt* row, int column, std::size_t length) {
    const unsigned char* text = sqlite3_column_text(row, column);
    if (static_cast<std::size_t>(sqlite3_column_bytes(row, column)) != length ||
        !is_hex(text, length))
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(text), length);
}

}  // namespace

std::optional<HashCacheKey> hash_cache_key(const std::string& path) {
    std::error_code error;
    const fs::path absolute = fs::absolute(fs::u8path(path), error);
    if (error)
        return std::nullopt;
    const std::optional<FileIdentity> identity = file_identity(absolute);
    if (!identity)
        return std::nullopt;
    HashCacheKey key;
    key.path = absolute.lexically_normal().u8string();
    key.file = *identity;
    return key;
}

fs::path HashCache::default_file() {
    const fs::path folder = default_cache_folder();
    return folder.empty() ? folder : folder / "hashes.sqlite";
}

HashCacheOpening HashCache::open(const fs::path& file) {
    HashCacheOpening opening;
    std::error_code error;
    fs::create_directories(file.parent_path(), error);
    if (error) {
        opening.failure = "its folder could not be made: " + error.message();
        return opening;
    }
    // Set aside once at most: a new file that is no better is no cache this time.
    for (int attempt = 0; attempt < 2; ++attempt) {
        sqlite3* database = nullptr;
        const int code = sqlite3_open_v2(file.u8string().c_str(), &database,
                                         SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (code != SQLITE_OK) {
            opening.failure = sqlite3_errstr(code);
            sqlite3_close(database);
            return opening;
        }
        sqlite3_busy_timeout(database, kBusyTimeoutMs);
        Examined examined = examine_at_once(database);
        if (examined.found == Found::Empty)
            examined = lay_out(database);
        if (examined.found == Found::Cache) {
            // The log lets other programs read while one writes; a crash loses at most the
            // last transactions, never the database. Where the log cannot be had (another
            // program holds the file), the rollback journal is as safe.
            sqlite3_exec(database, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
            sqlite3_exec(database, "PRAGMA synchronous = NORMAL", nullptr, nullptr, nullptr);
            std::unique_ptr<HashCache> cache(new HashCache(file, database));
            if (cache->prepare()) {
                opening.cache = std::move(cache);
                return opening;
            }
            examined.found = Found::Damaged;  // ours in name, not in its table
            database = nullptr;               // closed with the cache
        }
        sqlite3_close(database);
        if (examined.found == Found::Unusable) {
            opening.failure = examined.error;
            return opening;
        }
        if (attempt > 0) {
            opening.failure = "the new cache could not be used either";
            return opening;
        }
        const CacheSetAside why = examined.found == Found::Damaged   ? CacheSetAside::Damaged
                                  : examined.found == Found::Foreign ? CacheSetAside::Foreign
                                  : examined.found == Found::Newer   ? CacheSetAside::Newer
                                                                     : CacheSetAside::Older;
        const fs::path aside = aside_name(file, why);
        if (!set_aside(file, aside, opening.failure))
            return opening;
        opening.set_aside = why;
        opening.set_aside_as = aside;
    }
    return opening;
}

HashCache::HashCache(fs::path file, sqlite3* database)
    : file_(std::move(file)), database_(database) {}

HashCache::~HashCache() {
    flush();
    sqlite3_finalize(find_);
    sqlite3_finalize(forget_);
    sqlite3_finalize(keep_);
    sqlite3_close(database_);
}

bool HashCache::prepare() {
    const auto prepared = [this](const char* sql, sqlite3_stmt** statement) {
        return sqlite3_prepare_v3(database_, sql, -1, SQLITE_PREPARE_PERSISTENT, statement,
                                  nullptr) == SQLITE_OK;
    };
    return prepared(
               "SELECT size, modified_ns, volume, file, crc32, md5, sha1, sha256 "
               "FROM image_hashes "
               "WHERE path = ?1 AND entry = ?2 AND entry_size = ?3 AND entry_crc = ?4",
               &find_) &&
           prepared(
               "DELETE FROM image_hashes WHERE path = ?1 AND "
               "(size != ?2 OR modified_ns != ?3 OR volume != ?4 OR file != ?5)",
               &forget_) &&
           prepared(
               "INSERT OR REPLACE INTO image_hashes VALUES "
               "(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12)",
               &keep_);
}

void HashCache::fail(const char* doing) {
    if (failure_.empty())
        failure_ = std::string(doing) + ": " + sqlite3_errmsg(database_);
    kept_.clear();
}

std::optional<ImageHashes> HashCache::find(const HashCacheKey& key) {
    if (!failure_.empty())
        return std::nullopt;
    sqlite3_reset(find_);
    sqlite3_bind_text(find_, 1, key.path.c_str(), static_cast<int>(key.path.size()), SQLITE_STATIC);
    sqlite3_bind_text(find_, 2, key.entry.c_str(), static_cast<int>(key.entry.size()),
                      SQLITE_STATIC);
    sqlite3_bind_int64(find_, 3, as_stored(key.entry_size));
    sqlite3_bind_int64(find_, 4, key.entry_crc);
    const int code = sqlite3_step(find_);
    std::optional<ImageHashes> found;
    if (code == SQLITE_ROW) {
        const FileIdentity kept{static_cast<std::uint64_t>(sqlite3_column_int64(find_, 0)),
                                sqlite3_column_int64(find_, 1),
                                static_cast<std::uint64_t>(sqlite3_column_int64(find_, 2)),
                                static_cast<std::uint64_t>(sqlite3_column_int64(find_, 3))};
        const sqlite3_int64 crc = sqlite3_column_int64(find_, 4);
        std::optional<std::string> md5 = digest(find_, 5, 32);
        std::optional<std::string> sha1 = digest(find_, 6, 40);
        std::optional<std::string> sha256 = digest(find_, 7, 64);
        // A row that is not what this program writes is no answer.
        if (kept == key.file && crc >= 0 && crc <= 0xFFFFFFFF && md5 && sha1 && sha256)
            found = ImageHashes{static_cast<std::uint32_t>(crc), std::move(*md5), std::move(*sha1),
                                std::move(*sha256)};
    } else if (code != SQLITE_DONE) {
        fail("the hash cache could not be read");
    }
    sqlite3_reset(find_);
    sqlite3_clear_bindings(find_);
    return found;
}

void HashCache::store(const HashCacheKey& key, const ImageHashes& hashes, std::int64_t seen_ns) {
    if (!failure_.empty() || key.file.modified_ns > seen_ns - kClockStepNs)
        return;
    kept_.push_back({key, hashes});
    if (kept_.size() >= kBatch)
        flush();
}

bool HashCache::write(const Kept& kept) {
    const HashCacheKey& key = kept.key;
    const auto bind_path = [&key](sqlite3_stmt* statement) {
        sqlite3_bind_text(statement, 1, key.path.c_str(), static_cast<int>(key.path.size()),
                          SQLITE_STATIC);
    };
    sqlite3_reset(forget_);
    bind_path(forget_);
    sqlite3_bind_int64(forget_, 2, as_stored(key.file.size));
    sqlite3_bind_int64(forget_, 3, key.file.modified_ns);
    sqlite3_bind_int64(forget_, 4, as_stored(key.file.volume));
    sqlite3_bind_int64(forget_, 5, as_stored(key.file.file));
    const bool forgot = sqlite3_step(forget_) == SQLITE_DONE;
    sqlite3_reset(forget_);
    if (!forgot)
        return false;

    const ImageHashes& hashes = kept.hashes;
    sqlite3_reset(keep_);
    bind_path(keep_);
    sqlite3_bind_text(keep_, 2, key.entry.c_str(), static_cast<int>(key.entry.size()),
                      SQLITE_STATIC);
    sqlite3_bind_int64(keep_, 3, as_stored(key.entry_size));
    sqlite3_bind_int64(keep_, 4, key.entry_crc);
    sqlite3_bind_int64(keep_, 5, as_stored(key.file.size));
    sqlite3_bind_int64(keep_, 6, key.file.modified_ns);
    sqlite3_bind_int64(keep_, 7, as_stored(key.file.volume));
    sqlite3_bind_int64(keep_, 8, as_stored(key.file.file));
    sqlite3_bind_int64(keep_, 9, hashes.crc32);
    sqlite3_bind_text(keep_, 10, hashes.md5.c_str(), static_cast<int>(hashes.md5.size()),
                      SQLITE_STATIC);
    sqlite3_bind_text(keep_, 11, hashes.sha1.c_str(), static_cast<int>(hashes.sha1.size()),
                      SQLITE_STATIC);
    sqlite3_bind_text(keep_, 12, hashes.sha256.c_str(), static_cast<int>(hashes.sha256.size()),
                      SQLITE_STATIC);
    const bool kept_it = sqlite3_step(keep_) == SQLITE_DONE;
    sqlite3_reset(keep_);
    return kept_it;
}

void HashCache::flush() {
    if (kept_.empty() || !failure_.empty())
        return;
    if (sqlite3_exec(database_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        fail("the hash cache could not be written");
        return;
    }
    const bool written =
        std::all_of(kept_.begin(), kept_.end(), [this](const Kept& kept) { return write(kept); });
    if (!written || sqlite3_exec(database_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
        fail("the hash cache could not be written");
        if (sqlite3_get_autocommit(database_) == 0)
            sqlite3_exec(database_, "ROLLBACK", nullptr, nullptr, nullptr);
        return;
    }
    kept_.clear();
}

}  // namespace kestrel
