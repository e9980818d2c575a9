#include <chrono>
#include <optional>
#include <variant>

#include "catalog/sms_catalog.h"
#include "cli/commands/commands.h"
#include "cli/dat_loading.h"
#include "cli/exit_status.h"
#include "cli/output/gbk_text.h"
#include "cli/output/hash_cache_output.h"
#include "cli/output/json_output.h"
#include "cli/output/progress_bar.h"
#include "cli/output/report_values.h"
#include "cli/output/text_output.h"
#include "operations/library/cached_hashes.h"
#include "operations/library/image_library.h"
#include "operations/library/verify_collection.h"
#include "operations/torrentzip/torrentzip_check.h"

namespace kestrel::cli {
namespace {

// The width of a line's first word, the longest ("UNREADABLE") and two blanks.
constexpr std::size_t kOutcomeColumn = 12;

// The first word of a file's line.
const char* outcome_word(VerifyOutcome outcome) {
    switch (outcome) {
        case VerifyOutcome::DatVerified:
            return "OK";
        case VerifyOutcome::Vouched:
            return "CHECKSUM";
        case VerifyOutcome::Nothing:
            return "NOTHING";
        case VerifyOutcome::Conflict:
            return "CONFLICT";
        case VerifyOutcome::Unreadable:
            break;
    }
    return "UNREADABLE";
}

// The same for JSON's "result" and the summary's keys.
const char* outcome_name(VerifyOutcome outcome) {
    switch (outcome) {
        case VerifyOutcome::DatVerified:
            return "ok";
        case VerifyOutcome::Vouched:
            return "checksum";
        case VerifyOutcome::Nothing:
            return "nothing";
        case VerifyOutcome::Conflict:
            return "conflict";
        case VerifyOutcome::Unreadable:
            break;
    }
    return "unreadable";
}

SavedImage checked_image(const std::string& path, const ImageVerdict& verdict) {
    SavedImage image;
    image.path = path;
    image.size = verdict.size;
    image.hashes = verdict.hashes;
    image.checksum = verdict.checks.checksum;
    if (verdict.checks.catalog) {
        image.catalog_crc = sms_catalog[verdict.checks.catalog->index].image_crc;
        image.catalog_crc_matches = verdict.checks.catalog->matches;
    }
    image.verified = verdict.dat;
    image.conflicts = verdict.conflicts;
    image.witness = verdict.witness;
    return image;
}

// Zips larger than this are not looked at for TorrentZip: no cartridge's needs half of it.
constexpr std::uint64_t kLargestZipChecked = std::uint64_t{256} << 20;

// Whether the zip that holds each file checked is TorrentZip, looked at once a zip: the
// files come sorted by path, each archive's entries together.
class TorrentZipRemarks {
  public:
    // The check of the zip that holds `file`; none for a plain image, a 7z archive or a zip
    // that cannot be read whole.
    const std::optional<TorrentZipCheck>& of(const ImageFile& file) {
        if (file.path != path_) {
            path_ = file.path;
            check_.reset();
            if (file.entry && names_zip_archive(file.path))
                check_ = check_torrentzip_file(file.path, kLargestZipChecked);
        }
        return check_;
    }

  private:
    std::string path_;
    std::optional<TorrentZipCheck> check_;
};

// The first rule of TorrentZip a zip breaks, in words.
std::string torrentzip_fault_text(const TorrentZipCheck& check) {
    switch (check.fault) {
        case TorrentZipFault::None:
            break;
        case TorrentZipFault::NoComment:
            return "no TorrentZip comment";
        case TorrentZipFault::DirectoryChanged:
            return "changed since it was zipped: the comment's CRC-32 is not its directory's";
        case TorrentZipFault::Zip64:
            return "it has Zip64 records";
        case TorrentZipFault::Fields:
            return printable(check.entry) + "'s header fields are not TorrentZip's";
        case TorrentZipFault::Order:
            return "its entries are not in TorrentZip's order";
        case TorrentZipFault::Layout:
            return "its records do not follow one another as its directory says";
    }
    return {};
}

// The same for JSON's "torrentzip_fault".
const char* torrentzip_fault_name(TorrentZipFault fault) {
    switch (fault) {
        case TorrentZipFault::None:
            break;
        case TorrentZipFault::NoComment:
            return "no_comment";
        case TorrentZipFault::DirectoryChanged:
            return "directory_changed";
        case TorrentZipFault::Zip64:
            return "zip64";
        case TorrentZipFault::Fields:
            return "fields";
        case TorrentZipFault::Order:
            return "order";
        case TorrentZipFault::Layout:
            return "layout";
    }
    return nullptr;
}

// What a file's line names: the DAT's game, the game whose CRC-32 alone agrees, the
// catalogue's name when it vouched, the MD header's title; or why it was not checked.
std::string named_in_line(const VerifyResult& result, VerifyOutcome outcome) {
    if (!result.verdict)
        return file_failure_text(result.failure);
    const ImageVerdict& verdict = *result.verdict;
    if (outcome == VerifyOutcome::DatVerified)
        return verdict.dat->game;
    if (outcome == VerifyOutcome::Conflict) {
        const DatConflictFound& conflict = verdict.conflicts.front();
        return conflict.game + " (" + dat_hash_text(conflict.hash) + " differs)";
    }
    if (verdict.witness == DumpWitness::CatalogImageCrc)
        return ascii_only(sms_catalog[verdict.checks.catalog->index].name);
    return verdict.title.empty() ? "(no title)" : verdict.title;
}

// "CHECKSUM    SONIC THE HEDGEHOG  roms/sonic.md": the outcome, the name, the path; an entry
// of a TorrentZip archive is followed by "  (TorrentZip)".
std::string file_line(const ImageFile& file, const VerifyResult& result, VerifyOutcome outcome,
                      const std::optional<TorrentZipCheck>& zip) {
    std::string line = outcome_word(outcome);
    line.resize(kOutcomeColumn, ' ');
    line += printable(named_in_line(result, outcome)) + "  " + printable(image_name(file));
    if (zip && zip->fault == TorrentZipFault::None)
        line += "  (TorrentZip)";
    return line;
}

// The whole report of one file, as a dump's.
std::vector<std::string> file_block(const ImageFile& file, const VerifyResult& result,
                                    const std::optional<TorrentZipCheck>& zip) {
    if (!result.verdict)
        return {"File: " + image_name(file), "Not checked: " + file_failure_text(result.failure)};
    std::vector<std::string> lines = {"File: " + image_name(file),
                                      std::string("Console: ") + console_name(file.console)};
    if (zip)
        lines.push_back(zip->fault == TorrentZipFault::None
                            ? "Archive: TorrentZip"
                            : "Archive: not TorrentZip: " + torrentzip_fault_text(*zip));
    for (std::string& line : image_check_lines(checked_image(file.path, *result.verdict)))
        lines.push_back(std::move(line));
    // A file on disk is never read twice: "nothing" says all.
    if (result.verdict->witness == DumpWitness::Nothing)
        lines.back() = "Vouched for by: nothing";
    if (file.cached)
        lines.push_back("Hashes: from the hash cache (--cached), the file unchanged since");
    return lines;
}

nlohmann::json file_json(const ImageFile& file, const VerifyResult& result, VerifyOutcome outcome,
                         const std::optional<TorrentZipCheck>& zip) {
    // "path" is the file on disk, an archive for its entries; "archive" and "entry" say which
    // entry of it (both null for a file of its own).
    nlohmann::json json = {{"path", file.path},
                           {"archive", file.entry ? nlohmann::json(file.path) : nullptr},
                           {"entry", file.entry ? nlohmann::json(file.entry->name) : nullptr},
                           {"console", console_name(file.console)}};
    // Whether the zip that holds the entry is TorrentZip: null for a plain image, a 7z.
    json["torrentzip"] = zip ? nlohmann::json(zip->fault == TorrentZipFault::None) : nullptr;
    const char* fault = zip ? torrentzip_fault_name(zip->fault) : nullptr;
    json["torrentzip_fault"] = fault ? nlohmann::json(fault) : nullptr;
    if (result.verdict) {
        json["image"] = saved_image_json(checked_image(file.path, *result.verdict));
        json["error"] = nullptr;
    } else {
        json["error"] = file_failure_text(result.failure);
    }
    json["result"] = outcome_name(outcome);
    json["hashes_from_cache"] = file.cached.has_value();
    return json;
}

std::vector<std::string> summary_lines(const CollectionSummary& summary) {
    return {"",
            "Files: " + std::to_string(summary.files),
            "Verified by a DAT: " + std::to_string(summary.dat_verified),
            "Vouched for by the checksum or the catalogue: " + std::to_string(summary.vouched),
            "Vouched for by nothing: " + std::to_string(summary.nothing),
            "DAT conflicts: " + std::to_string(summary.conflicts),
            "Unreadable: " + std::to_string(summary.unreadable)};
}

nlohmann::json summary_json(const CollectionSummary& summary) {
    return {{"files", summary.files},
            {outcome_name(VerifyOutcome::DatVerified), summary.dat_verified},
            {outcome_name(VerifyOutcome::Vouched), summary.vouched},
            {outcome_name(VerifyOutcome::Nothing), summary.nothing},
            {outcome_name(VerifyOutcome::Conflict), summary.conflicts},
            {outcome_name(VerifyOutcome::Unreadable), summary.unreadable}};
}

}  // namespace

int run_verify(const CommandLine& line, const CommandIo& io) {
    const LoadedDats dats = load_dats(line.dat_files);
    for (const std::string& error : dat_error_lines(dats.library.errors()))
        io.message({"DAT not read: " + error});
    std::vector<ImageFile> named;
    for (std::size_t i = 0; i < line.image_files.size(); ++i)
        named.push_back({line.image_files[i], line.image_consoles[i], 0, std::nullopt, std::nullopt,
                         std::nullopt});
    std::vector<ImageFile> files =
        collect_image_files(std::move(named), line.image_folders, line.image_console);
    nlohmann::json report = {{"command", "verify"}, {"files", nlohmann::json::array()}};
    if (files.empty()) {
        report["summary"] = summary_json(CollectionSummary{});
        return io.fail(report, kFailed,
                       "no image file (.md, .gen, .bin or .sms) in the folders given");
    }

    // One file named alone gets the whole report, as a dump's; more files, or a folder, a
    // line each and a summary (as grep names the file of a match only when given more).
    const bool one_file =
        line.image_folders.empty() && line.image_files.size() == 1 && files.size() == 1;
    TorrentZipRemarks zips;
    // Every byte is read to find what rotted; the cache is only refreshed with what was
    // found, unless --cached asks for a quick look.
    const std::unique_ptr<HashCache> cache = open_hash_cache(io);
    CachedHashes cached(cache.get(), line.cached ? CacheUse::Answer : CacheUse::Refresh);
    cached.look_up(files);
    std::optional<ProgressBar> bar;
    if (io.progress_bar && !one_file)
        bar.emplace(io.err, ProgressBar::Clock::now());
    const CollectionSummary summary =
        verify_collection(files, &dats.library, [&](const CollectionEvent& event) {
            if (const auto* progress = std::get_if<CollectionProgress>(&event)) {
                if (bar)
                    bar->show(progress->bytes_done, progress->bytes, ProgressBar::Clock::now());
                return;
            }
            const auto& checked = std::get<CollectionFileChecked>(event);
            if (checked.result.verdict && !checked.file.cached)
                cached.keep(checked.index, checked.result.verdict->hashes);
            const std::optional<TorrentZipCheck>& zip = zips.of(checked.file);
            report["files"].push_back(
                file_json(checked.file, checked.result, checked.outcome, zip));
            if (io.json)
                return;
            if (one_file) {
                io.print_lines(file_block(checked.file, checked.result, zip));
                return;
            }
            if (bar)
                bar->clear();
            io.print_lines({file_line(checked.file, checked.result, checked.outcome, zip)});
            if (bar)
                io.out.flush();
        });
    // The bar goes: what stays is what a pipe would have been given.
    if (bar)
        bar->clear();
    cached.flush();
    tell_hash_cache_failure(cache.get(), io);
    report["summary"] = summary_json(summary);
    report["hash_cache"] = hash_cache_json(cache.get(), cached.answered());
    if (!io.json && !one_file) {
        io.print_lines(summary_lines(summary));
        if (line.cached)
            io.print_lines(
                {"Hashes from the hash cache (--cached, files unchanged since they "
                 "were hashed; not checked for rot): " +
                 std::to_string(cached.answered())});
    }
    if (summary.all_vouched())
        return io.succeed(report);
    return io.fail(report, kFailed,
                   "not every file is vouched for: a file that nothing vouches for, with a DAT "
                   "conflict or unreadable");
}

}  // namespace kestrel::cli
