/*
 * Sends a parsed command line to the function that runs its command and gives that function's exit
 * status back unchanged. Commands that work with the save vault first have split games merged
 * there, so their own code sees one history for a game. Two helpers read the --drive option: one
 * points the shared device link at that drive, the other words the failure when no dumper was
 * found.
 */
#include "cli/commands/commands.h"

#include "device/device_link.h"
#include "operations/saves/save_vault.h"

namespace kestrel::cli {

namespace {

bool uses_save_vault(Command command) {
    switch (command) {
        case Command::SramRead:
        case Command::SramWrite:
        case Command::Shelf:
        case Command::Saves:
        case Command::SavesPrune:
        case Command::SavesExport:
        case Command::SavesImport:
        case Command::Play:
            return true;
        // Commands that land here, such as dump or verify, run without the vault being opened
        // first.
        default:
            return false;
    }
}

}  // namespace

int run_command(const CommandLine& line, const CommandIo& io) {
    // One cartridge, one game: versions that earlier runs kept under two names come together.
    if (uses_save_vault(line.command))
        SaveVault(default_save_vault_folder()).merge_split_games();
    switch (line.command) {
        case Command::Info:
            return run_info(line, io);
        case Command::Dump:
            return run_dump(line, io);
        case Command::Dats:
            return run_dats(line, io);
        case Command::SramRead:
            return run_sram_read(line, io);
        case Command::SramWrite:
            return run_sram_write(line, io);
        case Command::Verify:
            return run_verify(line, io);
        case Command::History:
            return run_history(line, io);
        case Command::Shelf:
            return run_shelf(line, io);
        case Command::Compare:
            return run_compare(line, io);
        case Command::Saves:
            return run_saves(line, io);
        case Command::SavesPrune:
            return run_saves_prune(line, io);
        case Command::SavesExport:
            return run_saves_export(line, io);
        case Command::SavesImport:
            return run_saves_import(line, io);
        case Command::Collection:
            return run_collection(line, io);
        case Command::Play:
            return run_play(line, io);
        // Devices leaves the switch and uses the return below it, so the function returns a status
        // on every path.
        case Command::Devices:
            break;
    }
    return run_devices(line, io);
}

void select_drive(const CommandLine& line) {
    // device_link is shared state, so a command calls this before its first device operation, as
    // run_dump does.
    if (line.drive)
        device_link.drive_letter = *line.drive;
}

std::string no_dumper_message(const CommandLine& line) {
    if (line.drive)
        return std::string("no dumper found on drive ") + *line.drive + ":";
    return "no dumper found on the drives D to Z";
}

}  // namespace kestrel::cli
