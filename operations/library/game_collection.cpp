#include "operations/library/game_collection.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>
#include <tuple>
#include <unordered_map>

#include "catalog/dat_consoles.h"
#include "catalog/dat_library.h"

namespace kestrel {
namespace {

namespace fs = std::filesystem;

// The image files and archives directly in `folder` (no sub-folder), each image as its
// extension's console.
void add_images_in(const fs::path& folder, std::vector<ImageFile>& files) {
    std::error_code error;
    fs::directory_iterator entry(folder, error);
    for (const fs::directory_iterator end; !error && entry != end; entry.increment(error)) {
        std::error_code type_error;
        if (!entry->is_regular_file(type_error))
            continue;
        const std::string path = entry->path().u8string();
        if (is_archive_name(path))
            files.push_back({path, Console::MD, 0, std::nullopt, std::nullopt, std::nullopt});
        else if (const std::optional<Console> console = console_of_extension(path))
            files.push_back({path, *console, 0, std::nullopt, std::nullopt, std::nullopt});
    }
}

// A saved image: its file is what the record's path names.
bool saved(const DumpRecord& record) {
    return record.outcome == RecordedOutcome::Saved && !record.path.empty();
}

// A file checked: where it is, and what it holds.
struct CheckedImage {
    std::string path;
    std::string entry;  // of an archive at `path`; empty for a file of its own
    std::uint64_t size;
    ImageHashes hashes;
};

// Thrown from the hashing's report to end it early: the collection's run joins its workers
// however its reporting ends.
struct CountStopped {};

// The DAT's games in order: consecutive entries of one game name are its ROMs.
std::vector<CollectionGame> games_of(const DatFile& dat) {
    std::vector<CollectionGame> games;
    for (std::size_t entry = 0; entry < dat.entries.size(); ++entry) {
        const std::string& game = dat.entries[entry].game;
        if (games.empty() || games.back().name != game)
            games.push_back({game, {}, false, {}, {}});
        games.back().roms.push_back(entry);
    }
    return games;
}

}  // namespace

std::vector<ImageFile> collection_files(const CollectionPlaces& places) {
    std::vector<ImageFile> files;
    std::vector<fs::path> folders;
    for (const DumpRecord& record : places.history) {
        if (!saved(record))
            continue;
        files.push_back({record.path, record.console, 0, std::nullopt, std::nullopt, std::nullopt});
        const fs::path folder = fs::u8path(record.path).parent_path();
        if (std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    }
    for (const fs::path& folder : folders)
        add_images_in(folder, files);
    return collect_image_files(std::move(files), places.library_folders, std::nullopt);
}

GameCollection count_collection(const std::vector<DatFile>& dats, const CollectionPlaces& places,
                                const CollectionSink& progress, const std::atomic<bool>* stop,
                                HashCache* cache, CacheUse use) {
    GameCollection collection;
    std::vector<ImageFile> files = collection_files(places);
    collection.files = files.size();
    CachedHashes cached(cache, use);
    cached.look_up(files);

    // A file the cache answered for is not read: its hashes are all a count needs.
    std::vector<CheckedImage> images;
    std::vector<ImageFile> unknown;
    std::vector<std::size_t> unknown_index;  // each one's place in `files`
    for (std::size_t index = 0; index < files.size(); ++index) {
        if (files[index].cached) {
            const ImageFile& file = files[index];
            images.push_back({file.path, file.entry ? file.entry->name : std::string(), file.size,
                              *file.cached});
        } else {
            unknown.push_back(files[index]);
            unknown_index.push_back(index);
        }
    }
    collection.from_cache = cached.answered();

    const CollectionSink sink = [&](const CollectionEvent& event) {
        if (stop && stop->load())
            throw CountStopped{};
        if (const auto* checked = std::get_if<CollectionFileChecked>(&event)) {
            if (checked->result.verdict) {
                const ImageFile& file = checked->file;
                images.push_back({file.path, file.entry ? file.entry->name : std::string(),
                                  checked->result.verdict->size, checked->result.verdict->hashes});
                cached.keep(unknown_index[checked->index], checked->result.verdict->hashes);
            } else {
                ++collection.unreadable;
            }
        }
        if (progress)
            progress(event);
    };
    try {
        // No DATs here: each file is matched below against every DAT, not the first that
        // knows it.
        verify_collection(unknown, nullptr, sink);
    } catch (const CountStopped&) {
        // What was hashed before the stop is kept all the same.
        cached.flush();
        collection.stopped = true;
        return collection;
    }
    cached.flush();

    std::unordered_multimap<std::uint32_t, std::size_t> by_crc;
    for (std::size_t image = 0; image < images.size(); ++image)
        by_crc.emplace(images[image].hashes.crc32, image);
    const auto image_of = [&](const DatEntry& entry) -> const CheckedImage* {
        const auto [begin, end] = by_crc.equal_range(entry.crc);
        const CheckedImage* found = nullptr;
        // The first by path, whatever order the map keeps.
        for (auto it = begin; it != end; ++it) {
            const CheckedImage& image = images[it->second];
            if (entry_lists_image(entry, image.size, image.hashes) &&
                (!found || std::tie(image.path, image.entry) < std::tie(found->path, found->entry)))
                found = &image;
        }
        return found;
    };

    for (std::size_t index = 0; index < dats.size(); ++index) {
        if (dats[index].consoles == DatConsoles::None)
            continue;
        DatCollection counted{index, games_of(dats[index]), 0, std::nullopt};
        for (CollectionGame& game : counted.games) {
            game.have = true;
            for (const std::size_t rom : game.roms) {
                const CheckedImage* image = image_of(dats[index].entries[rom]);
                if (!image) {
                    game.have = false;
                    game.path.clear();
                    game.entry.clear();
                    break;
                }
                if (game.path.empty()) {
                    game.path = image->path;
                    game.entry = image->entry;
                }
            }
            counted.have += game.have ? 1 : 0;
        }
        collection.dats.push_back(std::move(counted));
    }
    return collection;
}

}  // namespace kestrel
