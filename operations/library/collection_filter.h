#pragma once
// The games of a count that a collector wants listed, as ROM managers filter them: retail
// releases alone, a name that matches, and one game a title (1G1R) chosen by region.

#include <optional>
#include <string>
#include <vector>

#include "operations/library/game_collection.h"

namespace kestrel {

struct CollectionFilter {
    // Leaves out pre-release and re-release versions, by the name tags Info reads
    // (pre_release_or_re_release).
    bool retail = false;
    // Keeps the games whose name matches this ECMAScript expression, case aside; empty: all.
    std::string pattern;
    // One game a title (the name before its first " ("): the one whose region comes first
    // here ("USA", "Europe", "Japan"; "World" serves each), then the newest revision
    // ("Rev 2" after "Rev 1" after none), then the first in the DAT. Empty: every game.
    std::vector<std::string> regions;

    bool any() const { return retail || !pattern.empty() || !regions.empty(); }
};

// The region names that --prefer's words stand for: "USA", "EUR" for "Europe", "JPN" for
// "Japan", and any other word as it is.
std::vector<std::string> region_names(const std::vector<std::string>& words);

// `counted` with only the games `filter` keeps, each DAT's had games counted again, and what
// it counted before in `before`. None when `pattern` is no regular expression.
std::optional<GameCollection> filter_collection(const GameCollection& counted,
                                                const CollectionFilter& filter);

}  // namespace kestrel
