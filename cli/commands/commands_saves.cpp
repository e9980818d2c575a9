/*
 * Lists, prunes, exports and imports the versions in the save vault, with one run function for
 * each task. Each opens the default vault, starts a JSON report, works through the vault or a
 * transfer call, and ends with io.fail or io.succeed; a failure returns before the text output.
 * Export and import share target_of() and transfer_failure(). Import first has to find a stored
 * version of the same game, because that version tells the size of the save memory.
 */
#include <algorithm>
#include <cctype>

#include "cli/commands/commands.h"
#include "cli/dat_loading.h"
#include "cli/exit_status.h"
#include "cli/output/report_values.h"
#include "cli/output/save_version_json.h"
#include "cli/save_layout_names.h"
#include "operations/dump/dump_history.h"
#include "operations/saves/rom_file_game.h"
#include "operations/saves/save_transfer.h"
#include "operations/saves/save_vault.h"

namespace kestrel::cli {
namespace {

// The wanted text and the stored names both pass through this, so matching ignores case: ABC finds
// abc. The unsigned char parameter keeps bytes above 0x7F from reaching std::tolower as negative
// values.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Parts are set apart by two spaces. The unstable mark and the note are optional and come last, so
// the parts before them keep their order in every line.
std::string version_line(const SaveVersion& version) {
    std::string line = version.id + "  " + version.time + "  " +
                       (version.game.console == Console::SMS ? "SMS" : "MD") + "  " +
                       (version.game.name.empty() ? "(unknown game)" : version.game.name) + "  " +
                       version.source + "  " + std::to_string(version.size) + " bytes  " +
                       version.sha1;
    if (version.unstable)
        line += "  unstable (" + std::to_string(version.unsettled_bytes) + " bytes unsettled)";
    if (!version.note.empty())
        line += "  " + version.note;
    return line;
}

// Prints nothing when no line is damaged. Damage is only told; the caller still succeeds.
void report_damage(const CommandIo& io, const SaveVault& vault, std::size_t damaged) {
    if (damaged != 0)
        io.message({"kestrel-cli: " + std::to_string(damaged) +
                    (damaged == 1 ? " damaged line" : " damaged lines") + " of " +
                    vault.index_file().u8string() + " skipped"});
}

// A count of 1 gives "1 version", 0 gives "0 versions". It fits only words whose plural just adds
// an s.
std::string counted(std::size_t count, const std::string& thing) {
    return std::to_string(count) + " " + thing + (count == 1 ? "" : "s");
}

nlohmann::json folder_json(const SaveVault& vault) {
    return vault.folder().empty() ? nlohmann::json(nullptr)
                                  : nlohmann::json(vault.folder().u8string());
}

// An emulator's name wins over a path: the target is taken as a file only when
// emulator_save_place() knows no such emulator. The layout is passed on in both cases.
SaveTarget target_of(const CommandLine& line) {
    SaveTarget target;
    target.emulator = emulator_save_place(line.target);
    if (!target.emulator)
        target.file = std::filesystem::u8path(line.target);
    target.file_layout = line.layout;
    return target;
}

// Why a transfer stopped, for its message.
std::string transfer_failure(const SaveTransferResult& result, const CommandLine& line,
                             bool exporting) {
    const std::string path = result.path.u8string();
    switch (result.outcome) {
        case SaveTransferOutcome::NoVersion:
            return "no save version " + line.version_id + " with its bytes intact is in the vault";
        case SaveTransferOutcome::NoRom:
            return line.target +
                   " names saves after the ROM file: give --rom, or dump the "
                   "cartridge so that the dump history knows its file";
        case SaveTransferOutcome::NoPlace:
            return "where " + line.target +
                   " keeps its saves cannot be told here (no home "
                   "folder, or on Windows no MEDNAFEN_HOME)";
        case SaveTransferOutcome::Unreadable:
            return "no save to import at " + path;
        case SaveTransferOutcome::DoesNotFit:
            // The same outcome concerns different files: on export it is the one already at the
            // target, which is left alone, and on import the one to be read.
            return exporting ? "the file at " + path +
                                   " fits no layout of this game's save memory, so it was "
                                   "not replaced"
                             : "the file at " + path + " fits no layout of this game's save memory";
        case SaveTransferOutcome::KeepFailed:
            return "the save vault could not keep the save; nothing was replaced";
        case SaveTransferOutcome::WriteFailed:
            return "the save could not be written to " + path + "; what was there is as it was";
        // Callers ask only after another outcome, so Done just leads to the empty text. With no
        // default case, a compiler can warn when an outcome is not listed.
        case SaveTransferOutcome::Done:
            break;
    }
    return {};
}

}  // namespace

int run_saves(const CommandLine& line, const CommandIo& io) {
    const SaveVault vault(default_save_vault_folder());
    nlohmann::json report = {{"command", "saves"}, {"folder", folder_json(vault)}};
    const SaveVersions versions = vault.versions();
    if (!versions.readable)
        return io.fail(
            report, kFailed,
            "the save vault's index " + vault.index_file().u8string() + " cannot be read");
    const std::string wanted = lower(line.game);
    nlohmann::json listed = nlohmann::json::array();
    std::vector<std::string> lines;
    for (const SaveVersion& version : versions.versions) {
        // An empty --game lists all versions; otherwise the text may stand anywhere in the name.
        if (!wanted.empty() && lower(version.game.name).find(wanted) == std::string::npos)
            continue;
        listed.push_back(version_json(vault, version));
        lines.push_back(version_line(version));
    }
    // An empty list, also one left empty by the filter, prints a line of its own instead of
    // nothing.
    if (!io.json)
        io.print_lines(lines.empty() ? std::vector<std::string>{"No save versions yet"} : lines);
    report_damage(io, vault, versions.damaged_lines);
    report["versions"] = listed;
    report["damaged_lines"] = versions.damaged_lines;
    return io.succeed(report);
}

int run_saves_prune(const CommandLine& line, const CommandIo& io) {
    const SaveVault vault(default_save_vault_folder());
    nlohmann::json report = {
        {"command", "saves prune"}, {"folder", folder_json(vault)}, {"keep", line.keep}};
    const SavePruning pruning = vault.prune(line.keep);
    // The counts are used only when pruning is done; a failed report holds just the folder and the
    // number to keep.
    if (!pruning.done)
        return io.fail(report, kFailed,
                       "the save vault's index " + vault.index_file().u8string() +
                           " could not be rewritten; nothing was removed");
    report["versions_removed"] = pruning.versions_removed;
    report["files_removed"] = pruning.files_removed;
    if (!io.json)
        io.print_lines({"Removed: " + counted(pruning.versions_removed, "version") + ", " +
                        counted(pruning.files_removed, "file")});
    return io.succeed(report);
}

}  // namespace kestrel::cli

namespace kestrel::cli {

int run_saves_export(const CommandLine& line, const CommandIo& io) {
    const SaveVault vault(default_save_vault_folder());
    nlohmann::json report = {{"command", "saves export"}, {"to", line.target}};
    // The ROM path is for emulators that name saves after the ROM file; it may be empty, and NoRom
    // is the outcome when no name can be found.
    const SaveTransferResult result =
        export_save(vault, line.version_id, target_of(line), std::filesystem::u8path(line.rom));
    // The path and the replaced save are reported before the outcome is tested, so a failed export
    // still tells them. The layout and version follow only on success.
    report["path"] =
        result.path.empty() ? nlohmann::json(nullptr) : nlohmann::json(result.path.u8string());
    report["replaced"] = optional_version_json(vault, result.replaced);
    if (result.outcome != SaveTransferOutcome::Done)
        return io.fail(report, kFailed, transfer_failure(result, line, true));
    report["layout"] = save_layout_name(result.layout);
    report["version"] = optional_version_json(vault, result.version);
    if (!io.json) {
        std::vector<std::string> lines;
        if (result.replaced)
            lines.push_back("Kept first: the save that was there, as version " +
                            result.replaced->id);
        // Dereferences the version without a test, so an outcome of Done has to come with one.
        lines.push_back("Exported: " + result.version->id + " to " + result.path.u8string());
        lines.push_back("Layout: " + save_layout_name(result.layout));
        io.print_lines(lines);
    }
    return io.succeed(report);
}

int run_saves_import(const CommandLine& line, const CommandIo& io) {
    const SaveVault vault(default_save_vault_folder());
    nlohmann::json report = {{"command", "saves import"}, {"from", line.target}};
    // The game: the newest version whose game --game names, else whose ROM is --rom.
    const std::string wanted = lower(line.game);
    std::optional<SaveVersion> like;
    // The first match ends the search, so it is the newest one only as long as versions() lists
    // newer versions first.
    for (const SaveVersion& version : vault.versions().versions) {
        // A part of the game's name is enough, but the folder has to match in full.
        const bool named =
            !wanted.empty() && (lower(version.game.name).find(wanted) != std::string::npos ||
                                lower(version.folder) == wanted);
        // Looked at only without --game. Paths are compared by their parts and not on disk, so
        // a.md and ./a.md differ even when they are the same file; the search by content below can
        // still find such a ROM.
        const bool dumped_to =
            wanted.empty() && !line.rom.empty() &&
            std::filesystem::u8path(version.game.rom_path) == std::filesystem::u8path(line.rom);
        if (named || dumped_to) {
            like = version;
            break;
        }
    }
    // A ROM from elsewhere names its game by its hashes, its header or a DAT.
    if (!like && wanted.empty() && !line.rom.empty()) {
        // Done only when the path matched nothing, as it loads the DATs and examines the ROM file.
        // A --game that matches nothing does not come here, so a mistyped name is not replaced by
        // the game of --rom.
        const LoadedDats dats = load_dats({});
        if (const std::optional<RomFileGame> rom =
                rom_file_game(std::filesystem::u8path(line.rom),
                              read_dump_history(default_history_file()), &dats.library))
            like = newest_version_of(vault, *rom);
    }
    // Also guards the dereference of like in the import call.
    if (!like)
        return io.fail(report, kFailed,
                       "no version of that game is in the save vault to take its save "
                       "memory's size from: read its save with sram read first");
    const SaveTransferResult result =
        import_save(vault, *like, target_of(line), std::filesystem::u8path(line.rom));
    // Set before the outcome is tested, so a failed import still reports the file it looked at.
    report["path"] =
        result.path.empty() ? nlohmann::json(nullptr) : nlohmann::json(result.path.u8string());
    if (result.outcome != SaveTransferOutcome::Done)
        return io.fail(report, kFailed, transfer_failure(result, line, false));
    report["layout"] = save_layout_name(result.layout);
    report["filled"] = result.filled;
    report["version"] = optional_version_json(vault, result.version);
    // Shows the layout the file was read as and the SHA-1 of the stored version, so the result can
    // be compared with other versions.
    if (!io.json)
        io.print_lines({"Imported: " + result.path.u8string() + " as version " + result.version->id,
                        "Read as: " + save_layout_name(result.layout),
                        "SHA-1: " + result.version->sha1});
    return io.succeed(report);
}

}  // namespace kestrel::cli
