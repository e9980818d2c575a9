/*
 * Checks image files on disk and turns the verdicts into text or JSON and one exit status. The
 * DATs are loaded once and shared by all the checks, then each file is handled by itself, so one
 * that cannot be checked does not stop the rest. A single flag gathers the outcome: the run
 * succeeds only if every file has a witness and no conflict.
 */
#include "catalog/sms_catalog.h"
#include "cli/commands.h"
#include "cli/dat_loading.h"
#include "cli/exit_status.h"
#include "cli/json_output.h"
#include "cli/text_output.h"
#include "operations/verify_image.h"

namespace kestrel::cli {
namespace {

// Puts a verdict into the form the text and JSON functions share. The catalogue fields are set
// only when the checks found an entry.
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

}  // namespace

int run_verify(const CommandLine& line, const CommandIo& io) {
    const LoadedDats dats = load_dats(line.dat_files);
    // A DAT that cannot be read is told but does not fail the run by itself; the files are checked
    // with those that loaded.
    for (const std::string& error : dat_error_lines(dats.library.errors()))
        io.message({"DAT not read: " + error});
    nlohmann::json files = nlohmann::json::array();
    bool all_vouched = true;  // by a DAT, the catalogue or the header's checksum
    // image_files and image_consoles run in parallel: entry i of one belongs to entry i of the
    // other, so both need the same length.
    for (std::size_t i = 0; i < line.image_files.size(); ++i) {
        const std::string& path = line.image_files[i];
        const Console console = line.image_consoles[i];
        const VerifyResult result = verify_image_file(path, console, &dats.library);
        nlohmann::json file = {{"path", path}, {"console", console_name(console)}};
        if (!io.json && i > 0)
            io.print_lines({""});
        // Such a file gets an "error" text and no "image"; a checked one gets its "image" and a
        // null "error".
        if (!result.verdict) {
            all_vouched = false;
            file["error"] = file_failure_text(result.failure);
            if (!io.json)
                io.print_lines(
                    {"File: " + path, "Not checked: " + file_failure_text(result.failure)});
            files.push_back(file);
            continue;
        }
        const ImageVerdict& verdict = *result.verdict;
        // Once false it stays false, so a good file after a bad one cannot turn the run back into
        // a success.
        all_vouched =
            all_vouched && verdict.witness != DumpWitness::Nothing && verdict.conflicts.empty();
        file["image"] = saved_image_json(checked_image(path, verdict));
        file["error"] = nullptr;
        files.push_back(file);
        if (!io.json) {
            io.print_lines({"File: " + path, std::string("Console: ") + console_name(console)});
            // Replacing lines.back() below relies on image_check_lines ending with the line that
            // names the witness.
            std::vector<std::string> lines = image_check_lines(checked_image(path, verdict));
            // A file on disk is never read twice: "nothing" says all.
            if (verdict.witness == DumpWitness::Nothing)
                lines.back() = "Vouched for by: nothing";
            io.print_lines(lines);
        }
    }
    nlohmann::json report = {{"command", "verify"}, {"files", files}};
    if (all_vouched)
        return io.succeed(report);
    return io.fail(report, kFailed,
                   "not every file is vouched for: a file that nothing vouches for, with a DAT "
                   "conflict or unreadable");
}

}  // namespace kestrel::cli
