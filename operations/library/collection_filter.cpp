/*
 * Narrows a counted collection by retail status, name pattern and preferred regions.
 * filter_collection works on a copy, one DAT at a time: the tests on single games run first and
 * the choice of one game per title last, so a game already dropped cannot win its title. Regions
 * and revisions are read from the tags inside each name.
 */
#include "operations/library/collection_filter.h"

#include <cstdlib>
#include <map>
#include <regex>
#include <string_view>

#include "catalog/dat_name_tags.h"

namespace kestrel {
namespace {

// The regions of a No-Intro name: its first parenthesised group, split at ", ".
std::vector<std::string> regions_of(std::string_view name) {
    // "Game (USA, Europe) (Rev 1)" gives USA and Europe; a name without a closed group gives none.
    std::vector<std::string> regions;
    const std::size_t open = name.find(" (");
    const std::size_t close = open == std::string_view::npos ? open : name.find(')', open);
    if (close == std::string_view::npos)
        return regions;
    std::string_view group = name.substr(open + 2, close - open - 2);
    while (!group.empty()) {
        const std::size_t comma = group.find(", ");
        regions.emplace_back(group.substr(0, comma));
        if (comma == std::string_view::npos)
            break;
        group.remove_prefix(comma + 2);
    }
    return regions;
}

// The place of the first region of `preferred` the name is released in; "World" is every
// region's. Past the end for none.
std::size_t region_rank(std::string_view name, const std::vector<std::string>& preferred) {
    // With Europe and Japan preferred, "(Japan)" ranks 1, "(World)" 0 and "(USA)" 2.
    const std::vector<std::string> regions = regions_of(name);
    for (std::size_t rank = 0; rank < preferred.size(); ++rank) {
        for (const std::string& region : regions) {
            if (region == preferred[rank] || region == "World")
                return rank;
        }
    }
    return preferred.size();
}

// "Rev 2" → 2, "Rev A" → 1: the revision tag's number; 0 without one.
int revision_of(std::string_view name) {
    const std::size_t at = name.find("(Rev ");
    // The length test keeps the read of name[at + 5] inside the view.
    if (at == std::string_view::npos || at + 5 >= name.size())
        return 0;
    const char first = name[at + 5];
    if (first >= 'A' && first <= 'Z')
        return first - 'A' + 1;
    // atoi stops at the first non-digit, so "(Rev 10)" is cut to "10)" and gives 10.
    return std::atoi(std::string(name.substr(at + 5, 4)).c_str());
}

// Whether `a` is the better game of one title than `b`, by region, then revision.
bool better(const CollectionGame& a, const CollectionGame& b,
            const std::vector<std::string>& regions) {
    const std::size_t rank_a = region_rank(a.name, regions);
    const std::size_t rank_b = region_rank(b.name, regions);
    if (rank_a != rank_b)
        return rank_a < rank_b;
    // Equal revisions give false both ways, so in filter_collection the earlier game keeps its
    // place.
    return revision_of(a.name) > revision_of(b.name);
}

}  // namespace

std::vector<std::string> region_names(const std::vector<std::string>& words) {
    std::vector<std::string> names;
    // Words other than these two pass unchanged and must already be spelled as the names spell
    // them.
    for (const std::string& word : words)
        names.push_back(word == "EUR" ? "Europe" : word == "JPN" ? "Japan" : word);
    return names;
}

std::optional<GameCollection> filter_collection(const GameCollection& counted,
                                                const CollectionFilter& filter) {
    std::optional<std::regex> pattern;
    if (!filter.pattern.empty()) {
        try {
            pattern.emplace(filter.pattern, std::regex::ECMAScript | std::regex::icase);
        } catch (const std::regex_error&) {
            // A pattern that does not compile ends the call before anything is filtered, which
            // differs from a collection with no games left.
            return std::nullopt;
        }
    }
    GameCollection kept = counted;
    for (DatCollection& games : kept.dats) {
        // Must be taken before games and have are overwritten below.
        games.before = DatCollection::Counts{games.games.size(), games.have};
        std::vector<CollectionGame> passed;
        for (const CollectionGame& game : games.games) {
            if (filter.retail && pre_release_or_re_release(game.name))
                continue;
            // The pattern may match anywhere in the name, in either case.
            if (pattern && !std::regex_search(game.name, *pattern))
                continue;
            passed.push_back(game);
        }
        if (!filter.regions.empty()) {
            // The best game of each title, kept in the DAT's order.
            std::map<std::string, std::size_t> best;
            // `best` holds indexes into `passed`, which must not change until `chosen` is built. A
            // title released in none of the preferred regions still keeps one game.
            for (std::size_t index = 0; index < passed.size(); ++index) {
                const std::string title(dat_name_title(passed[index].name));
                const auto found = best.find(title);
                if (found == best.end() ||
                    better(passed[index], passed[found->second], filter.regions))
                    best[title] = index;
            }
            std::vector<CollectionGame> chosen;
            for (std::size_t index = 0; index < passed.size(); ++index) {
                // The map is ordered by title, so a second walk over `passed` is what preserves
                // the order. Each title was entered above, so this lookup adds no entry.
                if (best[std::string(dat_name_title(passed[index].name))] == index)
                    chosen.push_back(passed[index]);
            }
            passed = std::move(chosen);
        }
        games.games = std::move(passed);
        // Counted again, since the copied number still includes the games dropped.
        games.have = 0;
        for (const CollectionGame& game : games.games)
            games.have += game.have ? 1 : 0;
    }
    return kept;
}

}  // namespace kestrel
