#pragma once
// The collection: for each DAT of these consoles, which of its games the user has and which
// are missing. A game is had when, for each of its ROMs, an image file on disk now has the
// ROM's size and every hash the DAT lists for it; a name proves nothing, nor does a record
// of a file that is gone. The files looked at: those of the dump history's saved dumps, the
// other image files beside them (their folder alone, not its sub-folders: a dump saved into
// a home folder must not search the whole home), and every image file in the library
// folders, sub-folders too. Each file is read and hashed once, on every core
// (verify_collection.h), unless the hash cache knows it unchanged (cached_hashes.h).

#include <atomic>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "catalog/dat_file.h"
#include "operations/dump/dump_history.h"
#include "operations/library/cached_hashes.h"
#include "operations/library/verify_collection.h"

namespace kestrel {

// One game of a DAT: its ROMs, and whether the user has them all.
struct CollectionGame {
    std::string name;
    std::vector<std::size_t> roms;  // its entries in the DAT's `entries`
    bool have = false;
    std::string path;   // a had game: the image file of its first ROM, UTF-8
    std::string entry;  // when that image is an entry of the archive at `path`: its name
};

// One DAT's games in its own order, and how many of them are had.
struct DatCollection {
    std::size_t dat = 0;  // its place in the DATs counted
    std::vector<CollectionGame> games;
    std::size_t have = 0;
    std::size_t missing() const { return games.size() - have; }
    // When a filter chose among the games: how many the DAT has, and of them had.
    struct Counts {
        std::size_t games = 0;
        std::size_t have = 0;
    };
    std::optional<Counts> before;
};

struct GameCollection {
    std::vector<DatCollection> dats;  // the DATs that serve MD or SMS, in the order given
    std::size_t files = 0;            // the image files looked at
    std::size_t unreadable = 0;       // of them, those that could not be read (a file gone)
    std::size_t from_cache = 0;       // of them, those whose hashes the hash cache gave
    bool stopped = false;             // the count was stopped before it ended: nothing is had
};

// Where the image files are looked for.
struct CollectionPlaces {
    std::vector<DumpRecord> history;           // the dump history's dumps
    std::vector<std::string> library_folders;  // UTF-8; searched with their sub-folders
};

// The image files `places` name (collect_image_files' entries): every saved dump of the
// history, the image files directly in those dumps' folders, and those in the library
// folders. Sorted by path, each once.
std::vector<ImageFile> collection_files(const CollectionPlaces& places);

// Counts the games of `dats` the user has in `places`. Reports the hashing's progress to
// `progress` when given, on the caller's thread (of the files read alone); stops early, with
// `stopped` set, once `stop` is set (between files). Uses `cache` when given as `use` says.
GameCollection count_collection(const std::vector<DatFile>& dats, const CollectionPlaces& places,
                                const CollectionSink& progress = {},
                                const std::atomic<bool>* stop = nullptr, HashCache* cache = nullptr,
                                CacheUse use = CacheUse::Answer);

}  // namespace kestrel
