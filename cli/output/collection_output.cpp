/*
 * Renders one counted collection as text lines, CSV or JSON, each by the same walk over the DATs
 * and then their games. A DatCollection refers to its DAT by index, so `dats` must be the list the
 * count was made from, in the same order. The totals are taken from the count and not from the
 * rows written, which is why leaving out owned games does not change them.
 */
#include "cli/output/collection_output.h"

#include "catalog/printable_text.h"

namespace kestrel::cli {
namespace {

std::string dat_title(const DatFile& dat) {
    return dat.version.empty() ? dat.name : dat.name + " (" + dat.version + ")";
}

// The apostrophe goes in before the quoting, so it ends up inside the quotes: =A,"B" becomes
// "'=A,""B""".
std::string csv_field(const std::string& text) {
    std::string field = text;
    // A spreadsheet runs a cell that starts so as a formula.
    if (!field.empty() && std::string("=+-@\t\r").find(field[0]) != std::string::npos)
        field.insert(0, "'");
    // Only a comma, a quote or a line break makes quotes necessary; other fields, empty ones
    // included, go out bare.
    if (field.find_first_of(",\"\r\n") == std::string::npos)
        return field;
    std::string quoted = "\"";
    for (const char c : field) {
        quoted += c;
        // A quote inside a quoted field is written twice, or it would end the field early.
        if (c == '"')
            quoted += '"';
    }
    return quoted + "\"";
}

}  // namespace

std::vector<std::string> collection_lines(const std::vector<DatFile>& dats,
                                          const GameCollection& counted, bool missing_only) {
    std::vector<std::string> lines;
    for (const DatCollection& games : counted.dats) {
        const DatFile& dat = dats[games.dat];
        // A blank line separates the DATs; the first has none before it.
        if (!lines.empty())
            lines.push_back("");
        std::string counts =
            ": have " + std::to_string(games.have) + " of " + std::to_string(games.games.size());
        // Present only for a filtered count, where the totals above cover just the games the
        // filters kept.
        if (games.before)
            counts += " (before the filters: have " + std::to_string(games.before->have) + " of " +
                      std::to_string(games.before->games) + ")";
        lines.push_back(printable(dat_title(dat)) + counts);
        for (const CollectionGame& game : games.games) {
            if (game.have && missing_only)
                continue;
            lines.push_back(game.have ? "  have     " + printable(game.name) + "  " +
                                            printable(image_name(game.path, game.entry))
                                      : "  missing  " + printable(game.name));
        }
    }
    // Gives a reader one line of explanation instead of empty output.
    if (counted.dats.empty())
        lines.push_back("No DAT of Mega Drive or Master System games");
    return lines;
}

std::string collection_csv(const std::vector<DatFile>& dats, const GameCollection& counted,
                           bool missing_only) {
    std::string csv = "dat,version,game,have,path\r\n";
    for (const DatCollection& games : counted.dats) {
        const DatFile& dat = dats[games.dat];
        for (const CollectionGame& game : games.games) {
            if (game.have && missing_only)
                continue;
            // The texts that come from DATs and paths all pass through csv_field, so a comma in a
            // game's name cannot shift the columns.
            csv += csv_field(dat.name) + "," + csv_field(dat.version) + "," + csv_field(game.name) +
                   "," + (game.have ? "yes" : "no") + "," +
                   csv_field(image_name(game.path, game.entry)) + "\r\n";
        }
    }
    return csv;
}

nlohmann::json collection_json(const std::vector<DatFile>& dats, const GameCollection& counted,
                               bool missing_only) {
    // Made an array explicitly, so that no DATs gives [] and not null; the games' list below does
    // the same.
    nlohmann::json list = nlohmann::json::array();
    for (const DatCollection& games : counted.dats) {
        const DatFile& dat = dats[games.dat];
        nlohmann::json listed = nlohmann::json::array();
        for (const CollectionGame& game : games.games) {
            if (game.have && missing_only)
                continue;
            // Wrapping the strings in nlohmann::json gives both arms of each conditional a common
            // type with nullptr.
            listed.push_back(
                {{"name", game.name},
                 {"have", game.have},
                 {"path", game.have ? nlohmann::json(game.path) : nullptr},
                 {"entry", game.entry.empty() ? nullptr : nlohmann::json(game.entry)}});
        }
        // `listed` is moved from here, so it must not be read afterwards. The object added is the
        // one list.back() extends below.
        list.push_back({{"name", dat.name},
                        {"version", dat.version},
                        {"file", dat.path},
                        {"have", games.have},
                        {"missing", games.missing()},
                        {"games", std::move(listed)}});
        // A filtered count says what it chose among.
        if (games.before)
            list.back()["before_filters"] = {{"games", games.before->games},
                                             {"have", games.before->have}};
    }
    return {
        {"dats", std::move(list)}, {"files", counted.files}, {"unreadable", counted.unreadable}};
}

}  // namespace kestrel::cli
