#pragma once
// A contact diagnosis in kestrel-cli's words: result lines and the JSON "diagnosis" object,
// shared by every command that reports one.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "operations/diagnosis/contact_diagnosis.h"

namespace kestrel::cli {

// "0→1", "1→0", "both", "stuck at 0", "stuck at 1", "stuck".
std::string direction_text(FlipDirection direction);

// What the user should do, in one sentence.
std::string advice_text(const Diagnosis& diagnosis);

// {"differing_bytes": N, "differing_units": N, "first_difference": "0x…" or null,
//  "differing_pieces": N, "piece_bytes": N, "past_rom_end": N,
//  "suspects": [{"kind", "line", "contact", "lane", "count", "share", "direction",
//  "confidence"}], "advice": "…"}; "lane" is null but for MD data lines.
nlohmann::json diagnosis_json(const Diagnosis& diagnosis);

// "Differing bytes: …", one "Suspect: …" line per suspect (or "Suspects: none named"),
// "Advice: …".
std::vector<std::string> diagnosis_lines(const Diagnosis& diagnosis);

}  // namespace kestrel::cli
