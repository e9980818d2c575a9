/*
 * Counts the games of each loaded DAT against the dump history and the library folders, then tells
 * which are had and which are missing. The DATs are loaded first, the places and the hash cache go
 * into one count, the filter narrows that count, and both the listing and the fixdats are made
 * from the narrowed result. One JSON report is filled along the way and handed to `io` wherever
 * the run ends.
 */
#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "catalog/printable_text.h"
#include "cli/commands/commands.h"
#include "cli/dat_loading.h"
#include "cli/exit_status.h"
#include "cli/output/collection_output.h"
#include "cli/output/hash_cache_output.h"
#include "cli/output/progress_bar.h"
#include "operations/dump/dump_history.h"
#include "operations/library/collection_filter.h"
#include "operations/library/fixdat.h"
#include "operations/safe_file_name.h"

namespace kestrel::cli {
namespace {

// Whether --fixdat names a folder to write one fixdat a DAT in.
bool names_folder(const std::string& path) {
    // A path that ends in a slash counts as a folder even when nothing exists there yet; another
    // path must already be a directory on disk.
    if (!path.empty() && (path.back() == '/' || path.back() == '\\'))
        return true;
    std::error_code error;
    // With an error_code a failed lookup gives false rather than an exception, and the path is
    // then taken as a file's.
    return std::filesystem::is_directory(std::filesystem::u8path(path), error);
}

// A fixdat to write: whose, and where.
struct FixdatTarget {
    // Not owned: it points into the collection given to fixdats_in, which must stay alive and
    // unchanged until the fixdats are written.
    const DatCollection* games;
    std::string path;
};

// In a folder, each DAT with missing games gets "<name> (<version>) fixdat.dat", as ROM
// managers name theirs; a name taken in this run gets a number.
std::vector<FixdatTarget> fixdats_in(const std::string& folder, const std::vector<DatFile>& dats,
                                     const GameCollection& counted) {
    std::vector<FixdatTarget> targets;
    std::vector<std::string> names;
    for (const DatCollection& games : counted.dats) {
        // A DAT with nothing missing gets no file, so there can be fewer targets than DATs, or
        // none.
        if (games.missing() == 0)
            continue;
        // games.dat is an index, so `dats` must be the same list, in the same order, that the
        // collection was counted from.
        const DatFile& dat = dats[games.dat];
        std::string name = safe_file_name(
            (dat.version.empty() ? dat.name : dat.name + " (" + dat.version + ")") + " fixdat");
        // Without a fallback the file would be called just ".dat".
        if (name.empty())
            name = "fixdat";
        std::string unique = name;
        // Three DATs that all come out as "A fixdat" get "A fixdat", "A fixdat 2" and "A fixdat
        // 3". Names are compared within this run, not with files already in the folder.
        for (int number = 2; std::find(names.begin(), names.end(), unique) != names.end(); ++number)
            unique = name + " " + std::to_string(number);
        names.push_back(unique);
        targets.push_back(
            {&games, (std::filesystem::u8path(folder) / std::filesystem::u8path(unique + ".dat"))
                         .u8string()});
    }
    return targets;
}

}  // namespace

int run_collection(const CommandLine& line, const CommandIo& io) {
    const LoadedDats dats = load_dats_telling(line.dat_files, io);
    nlohmann::json report = {{"command", "collection"}};
    // Asked before the count, which may have to hash many files, so that a named DAT that cannot
    // be read ends the run early.
    if (const std::optional<std::string> unread = unread_named_dats(line.dat_files, dats.library))
        return io.fail(report, kFailed, *unread);

    CollectionPlaces places;
    places.library_folders = line.library_folders;
    const std::filesystem::path history_file = default_history_file();
    // With no history file to read, the count rests on the library folders alone.
    if (!history_file.empty()) {
        DumpHistory history = read_dump_history(history_file);
        // An unreadable history is told but does not end the run; whatever dumps it did give still
        // count.
        if (!history.readable)
            io.message(
                {"The dump history could not be read: " + printable(history_file.u8string())});
        places.history = std::move(history.dumps);
    }

    // Can be null, which is why the uses below pass the bare pointer on or test it first.
    const std::unique_ptr<HashCache> cache = open_hash_cache(io);
    std::optional<ProgressBar> bar;
    if (io.progress_bar)
        bar.emplace(io.err, ProgressBar::Clock::now());
    const std::vector<DatFile>& loaded = dats.library.dats();
    const GameCollection counted = count_collection(
        loaded, places,
        [&](const CollectionEvent& event) {
            // The event is a variant; kinds other than progress are passed over.
            const auto* progress = std::get_if<CollectionProgress>(&event);
            if (bar && progress)
                bar->show(progress->bytes_done, progress->bytes, ProgressBar::Clock::now());
        },
        nullptr, cache.get(), line.rehash ? CacheUse::Refresh : CacheUse::Answer);
    if (bar)
        bar->clear();
    tell_hash_cache_failure(cache.get(), io);
    // With 120 files, 100 of them known from the cache, the second message ends in "20 read".
    // Without a cache neither message is given.
    if (cache && line.rehash)
        io.message({"Image files: " + std::to_string(counted.files) +
                    ", every one read (--rehash) and the hash cache refreshed"});
    else if (cache)
        io.message({"Image files: " + std::to_string(counted.files) + ", " +
                    std::to_string(counted.from_cache) + " known unchanged from the hash cache, " +
                    std::to_string(counted.files - counted.from_cache) + " read"});
    report["hash_cache"] = hash_cache_json(cache.get(), counted.from_cache);
    CollectionFilter filter;
    filter.retail = line.retail;
    filter.pattern = line.filter;
    // `prefer` has default regions even when the user gave none, so it goes into the filter only
    // with --1g1r.
    if (line.one_per_title)
        filter.regions = region_names(line.prefer);
    std::optional<GameCollection> filtered = counted;
    // Without a filter the count stands as it is. An empty result from filter_collection means the
    // pattern could not be used, which ends as bad usage rather than as a failed run.
    if (filter.any())
        filtered = filter_collection(counted, filter);
    if (!filtered)
        return io.fail(report, kBadUsage,
                       "--filter: \"" + line.filter + "\" is no regular expression");
    // The fixdat targets below keep pointers into this collection, so `filtered` must not be
    // assigned again from here on.
    const GameCollection& listed = *filtered;
    report.update(collection_json(loaded, listed, line.missing_only));

    std::vector<FixdatTarget> fixdats;
    if (!line.fixdat_path.empty()) {
        if (names_folder(line.fixdat_path)) {
            fixdats = fixdats_in(line.fixdat_path, loaded, listed);
        } else if (listed.dats.size() == 1) {
            // Unlike in a folder, a DAT on its own gets its fixdat even when no game is missing.
            fixdats.push_back({&listed.dats.front(), line.fixdat_path});
        } else {
            return io.fail(report, kBadUsage,
                           "--fixdat names one file but " + std::to_string(listed.dats.size()) +
                               " DATs were counted: name a folder (ending in /) for a fixdat "
                               "each, or give the DAT alone with --dat");
        }
    }
    report["fixdats"] = nlohmann::json::array();
    std::vector<std::string> written;
    // The first write that fails ends the run. Fixdats written before it stay on disk, and the
    // report lists just those.
    for (const FixdatTarget& fixdat : fixdats) {
        FileError cause;
        if (!write_fixdat(fixdat.path, loaded[fixdat.games->dat], *fixdat.games, cause))
            return io.fail(report, kFailed,
                           "the fixdat could not be written: " + printable(fixdat.path), cause);
        report["fixdats"].push_back({{"dat", loaded[fixdat.games->dat].name},
                                     {"path", fixdat.path},
                                     {"games", fixdat.games->missing()}});
        const std::size_t games = fixdat.games->missing();
        written.push_back("Fixdat: " + printable(fixdat.path) + " (" + std::to_string(games) +
                          (games == 1 ? " missing game)" : " missing games)"));
    }

    // With --csv the fixdat lines are left out, so that the table is not followed by other text.
    if (line.csv) {
        io.out << collection_csv(loaded, listed, line.missing_only);
    } else if (!io.json) {
        io.print_lines(collection_lines(loaded, listed, line.missing_only));
        if (!written.empty())
            io.print_lines({""});
        io.print_lines(written);
    }
    return io.succeed(report);
}

}  // namespace kestrel::cli
