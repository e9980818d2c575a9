/*
 * Keeps each save as a file named by its SHA-1 inside a folder per game, with a line-based JSON
 * index as the record of which versions exist. Storing puts the data file in place first and then
 * appends its index line. Reading goes the other way: each line is parsed into a version, whose
 * folder and SHA-1 give the path of its file. Merging and pruning load the whole index, replace it
 * in one step, and only then delete files that no remaining line uses. The vault object holds just
 * its folder, so every operation on the index reads it afresh.
 */
#include "operations/saves/save_vault.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <system_error>

#include "catalog/dat_folder.h"
#include "device/append_file.h"
#include "device/atomic_file.h"
#include "device/image_hashes.h"
#include "operations/dump/dump_record.h"
#include "operations/json_record_fields.h"
#include "operations/safe_file_name.h"

namespace kestrel {
namespace {

using nlohmann::json;
namespace fs = std::filesystem;

const char* lanes_name(SaveLanes lanes) {
    switch (lanes) {
        case SaveLanes::Even:
            return "even";
        case SaveLanes::Both:
            return "both";
        case SaveLanes::Sms:
            return "sms";
        case SaveLanes::Odd:
            break;
    }
    return "odd";
}

// The console decides first: an SMS version gets Sms whatever the text says. Elsewhere an unknown,
// missing or "sms" text falls back to Odd.
SaveLanes lanes_of(const std::string& name, Console console) {
    if (console == Console::SMS)
        return SaveLanes::Sms;
    return name == "even" ? SaveLanes::Even : name == "both" ? SaveLanes::Both : SaveLanes::Odd;
}

// The keys here must match those parse_version looks up. Renaming "id", "time", "folder" or "sha1"
// on one side alone would turn every new line into a damaged one; another key would just lose its
// value.
json version_json(const SaveVersion& version) {
    json rom = {{"sha1", optional_text(version.game.rom_sha1)},
                {"md5", optional_text(version.game.rom_md5)},
                {"path", optional_text(version.game.rom_path)},
                {"serial", optional_text(version.game.serial)},
                {"checksum", optional_text(version.game.checksum)}};
    return {{"id", version.id},
            {"time", version.time},
            {"console", console_text(version.game.console)},
            {"game", version.game.name},
            {"folder", version.folder},
            {"rom", rom},
            {"size", version.size},
            {"lanes", lanes_name(version.game.lanes)},
            {"sha1", version.sha1},
            {"source", version.source},
            {"note", version.note},
            {"unstable", version.unstable},
            {"unsettled_bytes", version.unsettled_bytes}};
}

// Upper-case digits are refused: the text becomes a file name and is compared with the lower-case
// digest from save_sha1, so both must use one spelling.
bool is_sha1(const std::string& text) {
    return text.size() == 40 && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

// The version a line holds; none when it lacks what finds its file.
std::optional<SaveVersion> parse_version(std::string_view line) {
    // The last argument turns exceptions off: broken JSON comes back as a discarded value, which
    // is not an object and so ends in the return below.
    const json parsed = json::parse(line.begin(), line.end(), nullptr, false);
    if (!parsed.is_object())
        return std::nullopt;
    SaveVersion version;
    version.id = text_of(parsed, "id");
    version.time = text_of(parsed, "time");
    version.folder = text_of(parsed, "folder");
    version.sha1 = text_of(parsed, "sha1");
    // The folder names a folder inside the vault, never a way out of it.
    if (version.id.empty() || version.time.empty() || !is_sha1(version.sha1) ||
        version.folder.empty() || version.folder != safe_file_name(version.folder))
        return std::nullopt;
    // Any text but "sms" reads as MD. The console must be set before the lanes further down,
    // because lanes_of depends on it.
    version.game.console = text_of(parsed, "console") == "sms" ? Console::SMS : Console::MD;
    version.game.name = text_of(parsed, "game");
    const auto rom = parsed.find("rom");
    // A line without a "rom" object still holds a version; its ROM fields just stay empty.
    if (rom != parsed.end() && rom->is_object()) {
        version.game.rom_sha1 = text_of(*rom, "sha1");
        version.game.rom_md5 = text_of(*rom, "md5");
        version.game.rom_path = text_of(*rom, "path");
        version.game.serial = text_of(*rom, "serial");
        version.game.checksum = text_of(*rom, "checksum");
    }
    version.size = number_of(parsed, "size");
    version.game.lanes = lanes_of(text_of(parsed, "lanes"), version.game.console);
    version.source = text_of(parsed, "source");
    version.note = text_of(parsed, "note");
    version.unstable = flag_of(parsed, "unstable");
    version.unsettled_bytes = number_of(parsed, "unsettled_bytes");
    return version;
}

// The indent of -1 keeps the JSON on one line, and line breaks inside a note are escaped, so one
// version is one line of the index. The replace handler swaps invalid UTF-8 for a replacement
// character where the default would throw.
std::string line_of(const SaveVersion& version) {
    return version_json(version).dump(-1, ' ', false, json::error_handler_t::replace);
}

// "2026-12-17T22:36:36Z" -> "20261217-223636".
std::string compact_time(const std::string& time) {
    std::string digits;
    for (char c : time) {
        if (c >= '0' && c <= '9')
            digits += c;
    }
    // Digits past the fourteenth are dropped; a text with fewer than fourteen comes back without
    // the dash.
    return digits.size() >= 14 ? digits.substr(0, 8) + "-" + digits.substr(8, 6) : digits;
}

std::optional<SaveBytes> read_file(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    SaveBytes bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // Reaching the end of the file does not set bad(), so an empty file gives empty bytes, while a
    // read error gives none.
    if (file.bad())
        return std::nullopt;
    return bytes;
}

// The index's lines as they are, each with its version when it holds one.
struct IndexLine {
    std::string text;
    std::optional<SaveVersion> version;
};

// An index that does not exist gives an empty list, one that is there but cannot be opened gives
// none. Callers that rewrite the index stop at none, since they would otherwise replace lines they
// never saw.
std::optional<std::vector<IndexLine>> read_index(const fs::path& file) {
    std::vector<IndexLine> lines;
    std::error_code error;
    if (!fs::exists(file, error))
        return lines;
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string line;
    while (std::getline(in, line)) {
        // Binary mode leaves the carriage return of a CRLF line in place. Dropping it lets a blank
        // CRLF line count as empty and makes a rewrite end its lines with a plain newline.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.empty())
            continue;
        lines.push_back({line, parse_version(line)});
    }
    return lines;
}

// Writes `lines` as the whole index, in one go; the files their versions use, or none when
// the index could not be written (then it is as it was).
std::optional<std::set<fs::path>> rewrite_index(const SaveVault& vault,
                                                const std::vector<const IndexLine*>& lines) {
    std::string text;
    std::set<fs::path> used;
    for (const IndexLine* line : lines) {
        // The text goes back as it was read and is not rebuilt from the version, so damaged lines
        // and keys unknown to parse_version survive a rewrite.
        text += line->text + "\n";
        if (line->version)
            used.insert(vault.file_of(*line->version));
    }
    AtomicFile index;
    if (!index.open(vault.index_file().u8string()) || !index.write(text.data(), text.size()) ||
        !index.commit())
        return std::nullopt;
    return used;
}

// Counts by folder and not by game name, because store() puts later versions of a cartridge into
// its oldest version's folder even when the name has changed since.
std::string game_key(const SaveVersion& version) {
    return std::string(console_text(version.game.console)) + "/" + version.folder;
}

}  // namespace

bool same_cartridge(const SaveGame& a, const SaveGame& b) {
    if (a.console != b.console)
        return false;
    // Two empty checksums must not count as a match, or all games without a header would be one
    // cartridge; two empty serials may match once the checksums do. The relation does not chain: A
    // can match B by header and B match C by ROM while A and C share nothing, which is why
    // merge_split_games builds groups.
    const bool same_header =
        !a.checksum.empty() && a.checksum == b.checksum && a.serial == b.serial;
    const bool same_rom = !a.rom_sha1.empty() && a.rom_sha1 == b.rom_sha1;
    return same_header || same_rom;
}

// A game for which this is false does not match even itself in same_cartridge, so its versions are
// grouped by folder name alone.
bool names_a_cartridge(const SaveGame& game) {
    return !game.checksum.empty() || !game.rom_sha1.empty();
}

std::string import_source(std::string_view emulator) {
    return "import:" + std::string(emulator);
}

// An empty data folder stays empty and does not become the relative path "saves"; store() and
// versions() test for the empty path.
fs::path default_save_vault_folder() {
    const fs::path data = default_data_folder();
    return data.empty() ? data : data / "saves";
}

// The name is cleaned on its own first, so that one with nothing left is replaced: an empty MD
// name becomes "Unknown game (MD)". The finished name is cleaned too, because parse_version
// accepts only a folder that safe_file_name leaves unchanged.
std::string save_game_folder_name(const SaveGame& game) {
    const std::string name = safe_file_name(game.name);
    return safe_file_name((name.empty() ? std::string("Unknown game") : name) + " (" +
                          (game.console == Console::SMS ? "SMS" : "MD") + ")");
}

SaveShape save_shape_of(const SaveVersion& version) {
    SaveShape shape;
    shape.bytes = version.size;
    shape.lanes = version.game.lanes;
    return shape;
}

std::string save_sha1(const SaveBytes& save) {
    return hash_image(save.data(), save.size()).sha1;
}

// Only the folder and the SHA-1 make up the path, so versions with equal bytes in one folder share
// a file. Whoever deletes a file must first check that no other version uses it.
fs::path SaveVault::file_of(const SaveVersion& version) const {
    return folder_ / fs::u8path(version.folder) / (version.sha1 + ".sav");
}

std::optional<SaveVersion> SaveVault::store(const SaveGame& game, const SaveBytes& save,
                                            std::string_view source, const std::string& note,
                                            std::uint32_t unsettled_bytes) const {
    FileError cause;
    return store(game, save, source, note, unsettled_bytes, cause);
}

std::optional<SaveVersion> SaveVault::store(const SaveGame& game, const SaveBytes& save,
                                            std::string_view source, const std::string& note,
                                            std::uint32_t unsettled_bytes, FileError& cause) const {
    // With an empty folder the paths below would be relative to the current directory, so nothing
    // is written at all.
    if (folder_.empty()) {
        cause = FileError{FileErrorKind::NoSuchFolder, {}};
        return std::nullopt;
    }
    const SaveVersions known = versions();
    SaveVersion version;
    version.time = utc_time_now();
    version.game = game;
    version.folder = save_game_folder_name(game);
    // Newest first: the last match is the cartridge's oldest version.
    for (const SaveVersion& earlier : known.versions) {
        if (same_cartridge(earlier.game, game))
            version.folder = earlier.folder;
    }
    version.size = static_cast<std::uint32_t>(save.size());
    version.sha1 = save_sha1(save);
    version.source = std::string(source);
    version.note = note;
    version.unstable = unsettled_bytes != 0;
    version.unsettled_bytes = unsettled_bytes;

    const std::string stem = compact_time(version.time) + "-" + version.sha1.substr(0, 8);
    version.id = stem;
    // The same bytes stored twice within one second give the same stem; the second version then
    // gets "-2", the third "-3".
    for (int n = 2; std::any_of(known.versions.begin(), known.versions.end(),
                                [&](const SaveVersion& v) { return v.id == version.id; });
         ++n)
        version.id = stem + "-" + std::to_string(n);

    std::error_code error;
    const fs::path file = file_of(version);
    // The error is not looked at here: if the folder is still missing, opening the file below
    // fails and supplies the cause.
    fs::create_directories(file.parent_path(), error);
    // A file of the same name holds the same bytes: one file per distinct save. One that
    // does not (damaged) is written again.
    const std::optional<SaveBytes> there = read_file(file);
    if (!there || *there != save) {
        AtomicFile out;
        if (!out.open(file.u8string()) || !out.write(save.data(), save.size()) || !out.commit()) {
            cause = out.error();
            return std::nullopt;
        }
    }
    const fs::path index = index_file();
    // The extra newline makes the new record start on its own line when the last one was cut off;
    // a blank line would do no harm, as read_index skips it. If the append fails, the save's file
    // stays without a line, and a later store of the same bytes in that folder finds it there.
    if (!append_to_file(index, (ends_open(index) ? "\n" : "") + line_of(version) + "\n", cause))
        return std::nullopt;
    return version;
}

SaveVersions SaveVault::versions() const {
    SaveVersions result;
    if (folder_.empty())
        return result;
    const std::optional<std::vector<IndexLine>> lines = read_index(index_file());
    if (!lines) {
        result.readable = false;
        return result;
    }
    for (const IndexLine& line : *lines) {
        if (line.version)
            result.versions.push_back(*line.version);
        else
            ++result.damaged_lines;
    }
    // Lines are appended, so the file runs from oldest to newest. Reversing it gives the order
    // without comparing times, and store() relies on that order to find the oldest match last.
    std::reverse(result.versions.begin(), result.versions.end());
    return result;
}

std::optional<SaveVersion> SaveVault::find(const std::string& id) const {
    // An empty text is a prefix of every id and would pick a version whenever the vault held just
    // one.
    if (id.empty())
        return std::nullopt;
    std::optional<SaveVersion> match;
    for (const SaveVersion& version : versions().versions) {
        if (version.id == id)
            return version;
        if (version.id.compare(0, id.size(), id) == 0) {
            if (match)
                return std::nullopt;  // ambiguous
            match = version;
        }
    }
    return match;
}

std::optional<SaveBytes> SaveVault::bytes_of(const SaveVersion& version) const {
    std::optional<SaveBytes> bytes = read_file(file_of(version));
    if (!bytes || save_sha1(*bytes) != version.sha1)
        return std::nullopt;
    return bytes;
}

// Works in four steps: group the lines by cartridge, copy files into each group's folder, rewrite
// the index, delete what is left over. Until the rewrite commits, the old lines and old files both
// stand, so stopping early leaves at most extra copies.
SaveMerging SaveVault::merge_split_games() const {
    SaveMerging merging;
    std::optional<std::vector<IndexLine>> lines = read_index(index_file());
    if (!lines)
        return merging;
    // Oldest first in the file. Each version's cartridge is the group of every version it
    // matches, directly or through others; the group's folder is its oldest version's.
    std::vector<std::size_t> group(lines->size());
    for (std::size_t i = 0; i < lines->size(); ++i)
        group[i] = i;
    // Follows the links to the line that stands for the group, pointing each visited entry at its
    // grandparent on the way to shorten later walks.
    const auto root = [&group](std::size_t i) {
        while (group[i] != i)
            i = group[i] = group[group[i]];
        return i;
    };
    for (std::size_t i = 0; i < lines->size(); ++i) {
        for (std::size_t j = 0; j < i && (*lines)[i].version; ++j) {
            if ((*lines)[j].version &&
                same_cartridge((*lines)[j].version->game, (*lines)[i].version->game)) {
                const std::size_t a = root(i), b = root(j);
                group[std::max(a, b)] = std::min(a, b);
            }
        }
    }
    std::set<fs::path> old_files;
    std::set<std::string> merged_folders;
    for (std::size_t i = 0; i < lines->size(); ++i) {
        IndexLine& line = (*lines)[i];
        if (!line.version)
            continue;
        // Only lines with a version are ever joined, so the root of such a line has one too. A
        // root's own folder is already the target, so the loop never changes it and this reference
        // stays valid.
        const std::string& folder = (*lines)[root(i)].version->folder;
        if (line.version->folder == folder)
            continue;
        SaveVersion moved = *line.version;
        moved.folder = folder;
        const std::optional<SaveBytes> bytes = bytes_of(*line.version);
        // A version whose file is lost or damaged is moved as it is: nothing is copied.
        if (bytes && bytes_of(moved) != bytes) {
            std::error_code made;
            fs::create_directories(file_of(moved).parent_path(), made);
            AtomicFile out;
            if (!out.open(file_of(moved).u8string()) || !out.write(bytes->data(), bytes->size()) ||
                !out.commit())
                return merging;
        }
        // The old path and folder are noted before line.version is replaced, since file_of would
        // give the new path afterwards.
        old_files.insert(file_of(*line.version));
        merged_folders.insert(line.version->folder);
        line.text = line_of(moved);
        line.version = moved;
        ++merging.versions_moved;
    }
    if (merging.versions_moved == 0) {
        merging.done = true;
        return merging;
    }
    std::vector<const IndexLine*> all;
    for (const IndexLine& line : *lines)
        all.push_back(&line);
    const std::optional<std::set<fs::path>> used = rewrite_index(*this, all);
    if (!used) {
        merging.versions_moved = 0;
        return merging;
    }
    merging.done = true;
    merging.folders_merged = merged_folders.size();
    std::error_code error;
    // Another cartridge may keep a version with the same bytes in the old folder, and so at the
    // same path; that file is still in use and stays.
    for (const fs::path& file : old_files) {
        if (!used->count(file))
            fs::remove(file, error);
    }
    // A folder goes only once it is empty, as it may still hold other versions' files. On an error
    // is_empty gives false and the folder is left alone.
    for (const std::string& folder : merged_folders) {
        if (fs::is_empty(folder_ / fs::u8path(folder), error))
            fs::remove(folder_ / fs::u8path(folder), error);
    }
    return merging;
}

SavePruning SaveVault::prune(std::size_t keep) const {
    SavePruning pruning;
    const std::optional<std::vector<IndexLine>> lines = read_index(index_file());
    if (!lines)
        return pruning;
    // Newest last in the file: count each game's versions from the end.
    std::map<std::string, std::size_t> seen;
    std::vector<bool> kept(lines->size(), true);
    for (std::size_t i = lines->size(); i-- > 0;) {
        const IndexLine& line = (*lines)[i];
        // With keep at 2 and five versions of a game, the last two lines count 1 and 2 and stay,
        // while the three before them reach 3, 4 and 5 and go. A keep of 0 removes every version;
        // damaged lines are not counted.
        if (line.version && ++seen[game_key(*line.version)] > keep) {
            kept[i] = false;
            ++pruning.versions_removed;
        }
    }
    if (pruning.versions_removed == 0) {
        pruning.done = true;
        return pruning;
    }
    std::vector<const IndexLine*> left;
    for (std::size_t i = 0; i < lines->size(); ++i) {
        if (kept[i])
            left.push_back(&(*lines)[i]);
    }
    std::optional<std::set<fs::path>> used = rewrite_index(*this, left);
    if (!used) {
        pruning.versions_removed = 0;
        return pruning;
    }
    pruning.done = true;
    for (std::size_t i = 0; i < lines->size(); ++i) {
        if (kept[i] || !(*lines)[i].version)
            continue;
        const fs::path file = file_of(*(*lines)[i].version);
        std::error_code error;
        // The insert succeeds only for a path that no kept version uses and that was not handled
        // before, so a file shared by several removed versions is deleted and counted once.
        if (used->insert(file).second && fs::remove(file, error))
            ++pruning.files_removed;
    }
    return pruning;
}

}  // namespace kestrel
