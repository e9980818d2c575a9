#pragma once
// The collection's results: lines for a person, CSV for a spreadsheet, JSON for a script.
// With `missing_only`, the games listed are the missing ones alone; the counts stay whole.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "catalog/dat_file.h"
#include "operations/library/game_collection.h"

namespace kestrel::cli {

// Per DAT "Name (version): have N of M", then a line a game: "  have     name  path" (an
// archive's entry as "archive › entry") or "  missing  name"; DAT texts and paths made
// printable.
std::vector<std::string> collection_lines(const std::vector<DatFile>& dats,
                                          const GameCollection& counted, bool missing_only);

// "dat,version,game,have,path" (an archive's entry as "archive › entry") and a row a game (RFC 4180
// quoting; a field a spreadsheet would take for a formula starts with an apostrophe).
std::string collection_csv(const std::vector<DatFile>& dats, const GameCollection& counted,
                           bool missing_only);

// {"dats": [{"name", "version", "file", "have", "missing", "games": [{"name", "have",
// "path", "entry"}]}], "files", "unreadable"}; a missing game's path is null; "entry" names
// the entry of the archive at "path" that holds the image, null for a file of its own.
nlohmann::json collection_json(const std::vector<DatFile>& dats, const GameCollection& counted,
                               bool missing_only);

}  // namespace kestrel::cli
