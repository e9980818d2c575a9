#pragma once
// Carrying vault versions to and from the emulators' own save files (and any file): the
// emulator's path, name and layout from its EmulatorSavePlace. An emulator's save that an
// export would replace is kept in the vault first, so nothing is lost.

#include <filesystem>
#include <optional>
#include <string>

#include "operations/saves/emulator_save_place.h"
#include "operations/saves/save_layout.h"
#include "operations/saves/save_vault.h"

namespace kestrel {

// Where a save goes to or comes from: an emulator's place for the game, or a file.
struct SaveTarget {
    const EmulatorSavePlace* emulator = nullptr;  // null: `file`
    std::filesystem::path file;
    SaveLayout file_layout = kDefaultSaveLayout;  // the layout of `file` on export (MD)
};

enum class SaveTransferOutcome {
    Done,
    NoVersion,    // no such version, or its file no longer holds its bytes
    NoRom,        // an emulator needs the ROM's file, and none was given or found
    NoPlace,      // the emulator's place cannot be told (no home folder)
    Unreadable,   // import: the emulator's file is missing or cannot be read
    DoesNotFit,   // the file fits no layout of the game's save memory (on export: the file
                  // there, which is then left as it is)
    KeepFailed,   // the vault could not keep a version; nothing was replaced
    WriteFailed,  // export: the file could not be written; what was there is as it was
};

struct SaveTransferResult {
    SaveTransferOutcome outcome = SaveTransferOutcome::Done;
    std::filesystem::path path;  // the file written or read
    SaveLayout layout = SaveLayout::Packed;
    std::optional<SaveVersion> version;   // exported, or imported
    std::optional<SaveVersion> replaced;  // export: the save the file held, kept first
    std::uint32_t filled = 0;             // import: bytes of 0xFF a cut file lacked
};

// The source name of saves that come from `target`: "import:<emulator>", or "file".
std::string target_source(const SaveTarget& target);

// Writes version `id` where the target loads it, for `rom` (empty: the ROM of the version's
// game in the dump history).
SaveTransferResult export_save(const SaveVault& vault, const std::string& id,
                               const SaveTarget& target, const std::filesystem::path& rom);

// Reads the target's save of the game that `like` (a version) belongs to, for `rom`
// (empty: that game's ROM), and keeps it as a new version of that game.
SaveTransferResult import_save(const SaveVault& vault, const SaveVersion& like,
                               const SaveTarget& target, const std::filesystem::path& rom);

}  // namespace kestrel
