#pragma once
// The dump history's records as kestrel-cli shows them: a few lines for a person, or the
// record's own JSON object.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "operations/dump/dump_record.h"

namespace kestrel::cli {

// "2026-12-17T06:23:41Z  md  saved  /home/me/roms/Sonic.md" and the lines under it: the game
// or the header's title, what vouched, the SHA-1 and, when it failed, why.
std::vector<std::string> dump_record_lines(const DumpRecord& record);

// The record as dumps.jsonl holds it.
nlohmann::json dump_record_json(const DumpRecord& record);

}  // namespace kestrel::cli
