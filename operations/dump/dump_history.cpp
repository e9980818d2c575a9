/*
 * Turns dump records into single-line JSON objects, appends them to a history file and reads that
 * file back newest first. Writing runs from append_dump_record through dump_record_line to
 * record_json; reading runs from read_dump_history through parse_dump_record to record_of. Both
 * directions depend on the same key strings and enum names, so a key or name changed on one side
 * must change on the other, and lines already on disk keep the old spelling. Reading is lenient: a
 * line needs only a time and a path to count as a record, and unknown enum names become cautious
 * defaults. No state is kept between calls except the file itself.
 */
#include "operations/dump/dump_history.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <nlohmann/json.hpp>
#include <system_error>

#include "catalog/dat_folder.h"
#include "device/append_file.h"
#include "operations/json_record_fields.h"

namespace kestrel {
namespace {

using nlohmann::json;

// These names are stored in the file and matched again by by_name, so renaming one makes older
// lines read back as None.
const char* second_read_name(RecordedSecondRead second) {
    switch (second) {
        case RecordedSecondRead::Equal:
            return "equal";
        case RecordedSecondRead::Differing:
            return "differing";
        case RecordedSecondRead::None:
            break;
    }
    return "none";
}

const char* confidence_name(Confidence confidence) {
    return confidence == Confidence::High ? "high" : "medium";
}

// by_name can find only the values listed in its table. An enumerator added to the enum but not
// here would be written under its name and read back as the fallback; the same holds for the
// tables below.
constexpr Confidence kConfidences[] = {Confidence::Medium, Confidence::High};

// The value of `names` whose name is `name`, else `fallback`.
template <class Value, std::size_t N>
Value by_name(const std::string& name, const Value (&values)[N], const char* (*name_of)(Value),
              Value fallback) {
    // A linear search that runs the writer's own naming function over each value, so no second
    // list of names has to be kept in step. The std::string on the left makes == compare
    // characters, not pointers.
    for (Value value : values) {
        if (name == name_of(value))
            return value;
    }
    return fallback;
}

constexpr DatHash kHashes[] = {DatHash::Crc32, DatHash::Md5, DatHash::Sha1, DatHash::Sha256};
constexpr DumpWitness kWitnesses[] = {DumpWitness::Dat, DumpWitness::CatalogImageCrc,
                                      DumpWitness::InternalChecksum, DumpWitness::SecondRead,
                                      DumpWitness::Nothing};
constexpr RecordedOutcome kOutcomes[] = {RecordedOutcome::Saved, RecordedOutcome::Unstable,
                                         RecordedOutcome::Failed};
constexpr RecordedSecondRead kSecondReads[] = {RecordedSecondRead::None, RecordedSecondRead::Equal,
                                               RecordedSecondRead::Differing};

// Takes separate fields rather than an entry because record_json calls it for both the verified
// DAT entry and the conflicts, which are different types.
json dat_entry_json(const std::string& game, const std::string& rom, const std::string& dat,
                    const std::string& version, DatHash hash) {
    // nlohmann::json makes an object of a braced list when each element is a pair that starts with
    // a string; otherwise it would make an array.
    return {{"game", game},
            {"rom", rom},
            {"dat", dat},
            {"version", version},
            {"hash", dat_hash_name(hash)}};
}

// The reverse of dat_entry_json, for any type with these five fields. A hash name that is not in
// kHashes reads as Crc32, the weakest of the four, so an unknown name never overstates the match.
template <class Entry>
Entry dat_entry_of(const json& object) {
    Entry entry;
    entry.game = text_of(object, "game");
    entry.rom = text_of(object, "rom");
    entry.dat_name = text_of(object, "dat");
    entry.dat_version = text_of(object, "version");
    entry.hash = by_name(text_of(object, "hash"), kHashes, dat_hash_name, DatHash::Crc32);
    return entry;
}

json record_json(const DumpRecord& record) {
    json line = {{"time", record.time},
                 {"console", console_text(record.console)},
                 {"path", record.path},
                 {"size", record.size}};
    // The key is left out altogether when there is no entry name, whereas the hashes below are
    // written as null when absent.
    if (!record.entry.empty())
        line["entry"] = record.entry;
    line["crc32"] = record.hashes ? json(hex_crc32(record.hashes->crc32)) : json(nullptr);
    line["md5"] = record.hashes ? json(record.hashes->md5) : json(nullptr);
    line["sha1"] = record.hashes ? json(record.hashes->sha1) : json(nullptr);
    line["sha256"] = record.hashes ? json(record.hashes->sha256) : json(nullptr);
    line["title"] = optional_text(record.title);
    line["serial"] = optional_text(record.serial);
    line["dat"] = record.dat
                      ? dat_entry_json(record.dat->game, record.dat->rom, record.dat->dat_name,
                                       record.dat->dat_version, record.dat->hash)
                      : json(nullptr);
    // Starts as an explicit array because a default-constructed json is null: with no conflicts
    // the line holds [] and not null. The suspects below do the same.
    json conflicts = json::array();
    for (const DatConflictFound& conflict : record.conflicts)
        conflicts.push_back(dat_entry_json(conflict.game, conflict.rom, conflict.dat_name,
                                           conflict.dat_version, conflict.hash));
    line["dat_conflicts"] = conflicts;
    line["vouched_by"] = record.vouched_by ? json(witness_name(*record.vouched_by)) : nullptr;
    json second = {{"result", second_read_name(record.second_read)}};
    // The count and offset mean something only when the two reads differed, so an equal or absent
    // second read writes just its result.
    if (record.second_read == RecordedSecondRead::Differing) {
        second["differing_bytes"] = record.differing_bytes;
        second["first_offset"] = record.first_difference;
    }
    line["second_read"] = second;
    json suspects = json::array();
    for (const Suspect& suspect : record.suspects)
        suspects.push_back({{"line", suspect.line},
                            {"contact", suspect.contact},
                            {"lane", optional_text(suspect.lane)},
                            {"count", suspect.count},
                            {"confidence", confidence_name(suspect.confidence)}});
    line["suspects"] = suspects;
    // Zero pieces means nothing was read again, which is written as null; record_of then leaves
    // the settle fields at their defaults.
    line["settle"] = record.settle_pieces == 0 ? json(nullptr)
                                               : json({{"rereads", record.settle_rereads},
                                                       {"pieces", record.settle_pieces},
                                                       {"settled", record.settled}});
    line["outcome"] = recorded_outcome_name(record.outcome);
    line["reason"] = optional_text(record.failure);
    line["already_there"] = record.already_there;
    line["incomplete"] = record.incomplete;
    line["dumper"] = {{"label", record.dumper_label}, {"firmware_id", record.dumper_firmware}};
    line["kestrel_version"] = record.kestrel_version;
    return line;
}

// The CRC-32 decides whether the record has hashes at all: without a usable one the other three
// are dropped too. The form expected is the one hex_crc32 writes, "0x" and eight digits, ten
// characters in all.
std::optional<ImageHashes> hashes_of(const json& object) {
    const std::string crc = text_of(object, "crc32");
    if (crc.size() != 10 || crc.compare(0, 2, "0x") != 0)
        return std::nullopt;
    ImageHashes hashes;
    try {
        // The prefix is cut off first, so "0x0a1b2c3d" is parsed as "0a1b2c3d" in base 16. Eight
        // hex digits fit in 32 bits, so the cast loses nothing.
        hashes.crc32 = static_cast<std::uint32_t>(std::stoul(crc.substr(2), nullptr, 16));
    } catch (const std::exception&) {
        // std::stoul throws when it finds no digits to convert, as in "0xzzzzzzzz"; the record is
        // then kept without hashes rather than lost.
        return std::nullopt;
    }
    hashes.md5 = text_of(object, "md5");
    hashes.sha1 = text_of(object, "sha1");
    hashes.sha256 = text_of(object, "sha256");
    return hashes;
}

// Expects an object that parse_dump_record has already checked for a time and a path. Nested
// values are looked up and their type tested first, since record_json writes null for some of them
// and a damaged line may hold anything.
DumpRecord record_of(const json& line) {
    DumpRecord record;
    record.time = text_of(line, "time");
    // Any text other than "sms", a missing one included, reads as MD.
    record.console = text_of(line, "console") == "sms" ? Console::SMS : Console::MD;
    record.path = text_of(line, "path");
    record.entry = text_of(line, "entry");
    record.size = number_of(line, "size");
    record.hashes = hashes_of(line);
    record.title = text_of(line, "title");
    record.serial = text_of(line, "serial");
    const auto dat = line.find("dat");
    if (dat != line.end() && dat->is_object())
        record.dat = dat_entry_of<DatVerified>(*dat);
    const auto conflicts = line.find("dat_conflicts");
    if (conflicts != line.end() && conflicts->is_array()) {
        for (const json& conflict : *conflicts) {
            if (conflict.is_object())
                record.conflicts.push_back(dat_entry_of<DatConflictFound>(conflict));
        }
    }
    const std::string vouched = text_of(line, "vouched_by");
    // No text leaves vouched_by unset, while a name that is not in kWitnesses becomes Nothing, so
    // an unknown witness is never taken as a real one.
    if (!vouched.empty())
        record.vouched_by = by_name(vouched, kWitnesses, witness_name, DumpWitness::Nothing);
    const auto second = line.find("second_read");
    if (second != line.end() && second->is_object()) {
        record.second_read = by_name(text_of(*second, "result"), kSecondReads, second_read_name,
                                     RecordedSecondRead::None);
        record.differing_bytes = number_of(*second, "differing_bytes");
        record.first_difference = number_of(*second, "first_offset");
    }
    const auto suspects = line.find("suspects");
    if (suspects != line.end() && suspects->is_array()) {
        for (const json& item : *suspects) {
            // One malformed suspect is passed over without giving up the rest of the record.
            if (!item.is_object())
                continue;
            Suspect suspect;
            suspect.line = text_of(item, "line");
            suspect.contact = text_of(item, "contact");
            suspect.lane = text_of(item, "lane");
            suspect.count = number_of(item, "count");
            suspect.confidence = by_name(text_of(item, "confidence"), kConfidences, confidence_name,
                                         Confidence::Medium);
            record.suspects.push_back(std::move(suspect));
        }
    }
    const auto settle = line.find("settle");
    if (settle != line.end() && settle->is_object()) {
        record.settle_rereads = number_of(*settle, "rereads");
        record.settle_pieces = number_of(*settle, "pieces");
        record.settled = flag_of(*settle, "settled");
    }
    // An outcome that is not recognised counts as Failed, so a dump is never shown as saved on the
    // strength of an unknown word.
    record.outcome = by_name(text_of(line, "outcome"), kOutcomes, recorded_outcome_name,
                             RecordedOutcome::Failed);
    record.failure = text_of(line, "reason");
    record.already_there = flag_of(line, "already_there");
    record.incomplete = flag_of(line, "incomplete");
    const auto dumper = line.find("dumper");
    if (dumper != line.end() && dumper->is_object()) {
        record.dumper_label = text_of(*dumper, "label");
        record.dumper_firmware = text_of(*dumper, "firmware_id");
    }
    record.kestrel_version = text_of(line, "kestrel_version");
    return record;
}

}  // namespace

std::string hex_crc32(std::uint32_t crc) {
    // Two characters of prefix, eight digits and the terminating null make 11. Zero padding keeps
    // the length fixed, which hashes_of relies on: 0x1f becomes "0x0000001f".
    char text[11];
    std::snprintf(text, sizeof text, "0x%08x", crc);
    return text;
}

const char* recorded_outcome_name(RecordedOutcome outcome) {
    switch (outcome) {
        case RecordedOutcome::Saved:
            return "saved";
        case RecordedOutcome::Unstable:
            return "unstable";
        case RecordedOutcome::Failed:
            break;
    }
    return "failed";
}

std::filesystem::path default_history_file() {
    const std::filesystem::path folder = default_data_folder();
    // An empty folder is passed on as it is. Joining the name to it would give a relative path,
    // and the history would land in the current directory.
    return folder.empty() ? folder : folder / "dumps.jsonl";
}

std::string dump_record_line(const DumpRecord& record) {
    // An indent of -1 puts everything on one line, and line breaks inside strings are escaped, so
    // one record is always one line. The replace handler substitutes bytes that are not UTF-8,
    // where the default would throw.
    return record_json(record).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::optional<DumpRecord> parse_dump_record(std::string_view line) {
    // With exceptions turned off, text that is not JSON gives a discarded value, which fails the
    // is_object test below just as an array or a bare number does.
    const json parsed = json::parse(line.begin(), line.end(), nullptr, false);
    if (!parsed.is_object() || text_of(parsed, "time").empty() || text_of(parsed, "path").empty())
        return std::nullopt;
    return record_of(parsed);
}

bool append_dump_record(const std::filesystem::path& file, const DumpRecord& record,
                        FileError& cause) {
    if (file.empty()) {
        cause = FileError{FileErrorKind::NoSuchFolder, {}};  // the system names no data folder
        return false;
    }
    std::error_code error;
    // The error code is not examined: this overload does not throw, and the result of the append
    // below is what the caller gets.
    std::filesystem::create_directories(file.parent_path(), error);
    // A line a crash cut short has no line end: the record starts a line of its own rather
    // than be joined to it and lost with it.
    return append_to_file(file, (ends_open(file) ? "\n" : "") + dump_record_line(record) + "\n",
                          cause);
}

bool append_dump_record(const std::filesystem::path& file, const DumpRecord& record) {
    FileError cause;
    return append_dump_record(file, record, cause);
}

DumpHistory read_dump_history(const std::filesystem::path& file) {
    DumpHistory history;
    std::error_code error;
    if (file.empty() || !std::filesystem::exists(file, error))
        return history;
    // Binary mode hands over the bytes untranslated, so a carriage return before the line end can
    // reach the loop and is removed there.
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        history.readable = false;
        return history;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        // Blank lines are not damage. As the carriage return is already gone, a blank line ending
        // in CRLF is skipped here too instead of raising damaged_lines.
        if (line.empty())
            continue;
        if (std::optional<DumpRecord> record = parse_dump_record(line))
            history.dumps.push_back(std::move(*record));
        else
            ++history.damaged_lines;
    }
    // Records are appended, so the file runs from oldest to newest; callers are promised the
    // opposite order.
    std::reverse(history.dumps.begin(), history.dumps.end());
    return history;
}

}  // namespace kestrel
