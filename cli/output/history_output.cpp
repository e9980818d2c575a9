/*
 * Shows one record of the dump history as text lines or as JSON. dump_record_lines begins with a
 * headline and adds a line for each thing the record holds, so the number of lines varies; the
 * headline and the "Vouched for by" line are there for every record. dump_record_json goes through
 * the history's own serialiser, so the fields are spelled in one place.
 */
#include "cli/output/history_output.h"

#include "cli/output/report_values.h"
#include "cli/output/text_output.h"
#include "operations/dump/dump_history.h"

namespace kestrel::cli {
namespace {

std::string vouched_text(const DumpRecord& record) {
    if (!record.vouched_by)
        return "nothing, not saved";
    return witness_text(*record.vouched_by);
}

}  // namespace

std::vector<std::string> dump_record_lines(const DumpRecord& record) {
    // The history is a file anyone may have edited: every text of it is made printable.
    std::vector<std::string> lines = {printable(record.time) + "  " + console_name(record.console) +
                                      "  " + recorded_outcome_name(record.outcome) + "  " +
                                      printable(record.path)};
    // The DAT's game takes precedence; the title is shown only when no DAT entry is recorded.
    if (record.dat)
        lines.push_back("  Game: " + printable(record.dat->game) + " (" +
                        printable(record.dat->dat_name) + " " + printable(record.dat->dat_version) +
                        ", " + dat_hash_text(record.dat->hash) + ")");
    else if (!record.title.empty())
        lines.push_back("  Title: " + printable(record.title));
    // A CRC-32 has only 32 bits, so different images can share one. These lines name the games
    // where it agreed and another hash did not, whether or not a DAT game was shown above.
    for (const DatConflictFound& conflict : record.conflicts)
        lines.push_back("  CRC-32 matches " + printable(conflict.game) + " (" +
                        printable(conflict.dat_name) + " " + printable(conflict.dat_version) +
                        "), but " + dat_hash_text(conflict.hash) + " differs");
    lines.push_back("  Vouched for by: " + vouched_text(record));
    // The other outcomes of a second read print nothing here.
    if (record.second_read == RecordedSecondRead::Differing)
        lines.push_back("  Second read: " + std::to_string(record.differing_bytes) +
                        " bytes differ, the first at " + hex32(record.first_difference));
    if (!record.failure.empty())
        lines.push_back("  Failed: " + printable(record.failure));
    if (!record.suspects.empty()) {
        std::string contacts;
        // A suspect without a line is shown by its contact alone, with no empty parentheses. The
        // texts come from the history file and not from a fresh diagnosis, so each is made
        // printable.
        for (const Suspect& suspect : record.suspects)
            contacts += (contacts.empty() ? "" : ", ") + printable(suspect.contact) +
                        (suspect.line.empty() ? "" : " (" + printable(suspect.line) + ")");
        lines.push_back("  Contacts its reads named: " + contacts);
    }
    if (record.already_there)
        lines.push_back("  Already in the library: nothing stored");
    if (record.incomplete)
        lines.push_back("  Incomplete: the dumper reaches only the first 4 MiB of the ROM");
    if (record.hashes)
        lines.push_back("  SHA-1: " + printable(record.hashes->sha1));
    return lines;
}

nlohmann::json dump_record_json(const DumpRecord& record) {
    // The serialised line is parsed back into an object; the parser throws if it is not valid
    // JSON.
    return nlohmann::json::parse(dump_record_line(record));
}

}  // namespace kestrel::cli
