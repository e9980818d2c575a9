#pragma once
// The game of a ROM file that Kestrel need not have dumped (an emulator's, a collection's): it
// names its game by its hashes, its header and the DATs as well as a dump would, so that a
// save of the cartridge in the vault is found for it.

#include <filesystem>
#include <optional>
#include <string>

#include "catalog/dat_library.h"
#include "operations/dump/dump_history.h"
#include "operations/saves/save_vault.h"

namespace kestrel {

struct RomFileGame {
    // The console, the header's serial and checksum and the history's name for them, with the
    // file's own SHA-1, MD5 and path.
    SaveGame game;
    std::string dat_game;  // the game of the DAT entry that lists the file; empty when none
};

// Reads `rom`, a plain image of at most 16 MiB or an archive (.zip, .7z) that holds one
// image. Its console comes from its extension (.md, .gen, .bin, .sms; an archive's: its
// entry's), else from an MD header ("SEGA" at 0x100) or an SMS one ("TMR SEGA"). None when
// the file cannot be read or names neither console. The ROM's path is the file's, an
// archive's too.
std::optional<RomFileGame> rom_file_game(const std::filesystem::path& rom,
                                         const DumpHistory& history, const DatLibrary* dats);

// The newest vault version of the ROM's game: the first kept of the same ROM (SHA-1 or MD5),
// else of the same header serial and checksum, else of the DAT's game by name.
std::optional<SaveVersion> newest_version_of(const SaveVault& vault, const RomFileGame& rom);

}  // namespace kestrel
