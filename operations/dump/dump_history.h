#pragma once
// The dump history: every dump that read a cartridge, from the window or the command line,
// as one JSON object a line in dumps.jsonl in Kestrel's data folder. Appended in one write
// and flushed, so that a crash can cut the last line only; a damaged line is skipped and
// counted when the file is read.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/file_error.h"
#include "operations/dump/dump_record.h"

namespace kestrel {

// The outcome as the history writes it: "saved", "unstable" or "failed".
const char* recorded_outcome_name(RecordedOutcome outcome);

// dumps.jsonl in Kestrel's data folder; empty when the system names no data folder.
std::filesystem::path default_history_file();

// The record as one line of JSON, without the line end. Texts that are not UTF-8 (a path of
// other bytes) are written with replacement characters.
std::string dump_record_line(const DumpRecord& record);

// The record a line holds; none when it is not a JSON object with a time and a path.
std::optional<DumpRecord> parse_dump_record(std::string_view line);

// Appends the record to `file`, making its folder when missing; after a last line a crash cut
// short, on a line of its own. False when it could not be written, and `cause` says why; the
// dump it records stands either way.
bool append_dump_record(const std::filesystem::path& file, const DumpRecord& record,
                        FileError& cause);
// The same, where the cause does not matter.
bool append_dump_record(const std::filesystem::path& file, const DumpRecord& record);

struct DumpHistory {
    std::vector<DumpRecord> dumps;  // newest first
    std::size_t damaged_lines = 0;  // lines that hold no record, skipped
    bool readable = true;           // false when the file is there but cannot be read
};

// "0x0a1b2c3d": a CRC-32 as the history writes it.
std::string hex_crc32(std::uint32_t crc);

// Reads the history; a missing file is an empty history.
DumpHistory read_dump_history(const std::filesystem::path& file);

}  // namespace kestrel
