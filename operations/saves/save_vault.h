#pragma once
// The save vault: every save Kestrel reads, writes over or imports, kept as a version in
// the data folder's "saves" folder. One folder per game holds one file per distinct save,
// named by its SHA-1: the save memory's own bytes, packed, its real size (layouts are made
// on the way out). versions.jsonl beside them keeps one JSON line per version, appended in
// one write and flushed like the dump history; a damaged line is skipped and counted.
// Kestrel never deletes a version; prune() is there for the user to ask.

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/console.h"
#include "device/file_error.h"
#include "operations/saves/save_layout.h"

namespace kestrel {

using SaveBytes = std::vector<std::uint8_t>;

// The game a save belongs to, and the ROM it was played with as far as Kestrel knows it.
struct SaveGame {
    Console console = Console::MD;
    std::string name;      // the DAT's name of the game, else the header's title and serial
    std::string rom_sha1;  // the latest dump of this cartridge, from the dump history
    std::string rom_md5;
    std::string rom_path;              // that dump's image file
    std::string serial;                // the header's serial (SMS: product code)
    std::string checksum;              // the header's checksum, "0x1a2b"; empty without a header
    SaveLanes lanes = SaveLanes::Odd;  // where the save sits on the bus, for emulators' files
};

// Whether two games are one cartridge: the same console, and the same header serial and
// checksum or the same ROM SHA-1. A game known by neither is no cartridge's for sure.
bool same_cartridge(const SaveGame& a, const SaveGame& b);
// Whether the game is known by a header checksum or a ROM SHA-1 at all.
bool names_a_cartridge(const SaveGame& game);

// Where a version came from.
inline constexpr std::string_view kSourceCartridge = "cartridge";
inline constexpr std::string_view kSourceBeforeWrite = "before_write";
inline constexpr std::string_view kSourceFile = "file";
// "import:<emulator>"
std::string import_source(std::string_view emulator);

// One line of the index.
struct SaveVersion {
    std::string id;    // "20261217-223636-1a2b3c4d": time and the save's SHA-1
    std::string time;  // UTC, "2026-12-17T22:36:36Z"
    SaveGame game;
    std::string folder;  // the game's folder in the vault
    std::uint32_t size = 0;
    std::string sha1;  // of the save's own bytes
    std::string source;
    std::string note;
    bool unstable = false;              // the reads never agreed: the bytes are a vote
    std::uint32_t unsettled_bytes = 0;  // unstable: bytes the reads disagreed on
};

// The index as read.
struct SaveVersions {
    std::vector<SaveVersion> versions;  // newest first
    std::size_t damaged_lines = 0;      // lines that hold no version, skipped
    bool readable = true;               // false when the index is there but cannot be read
};

// What prune() removed.
struct SavePruning {
    std::size_t versions_removed = 0;
    std::size_t files_removed = 0;
    bool done = false;  // false when the index could not be rewritten; nothing was removed
};

// What merge_split_games() did.
struct SaveMerging {
    std::size_t versions_moved = 0;  // index lines now naming another game's folder
    std::size_t folders_merged = 0;  // folders whose versions went to another
    bool done = false;               // false when the index could not be rewritten
};

// "<data folder>/saves"; empty when the system names no data folder.
std::filesystem::path default_save_vault_folder();

// The game's folder name: its name and console, made safe for every file system.
std::string save_game_folder_name(const SaveGame& game);

class SaveVault {
  public:
    explicit SaveVault(std::filesystem::path folder) : folder_(std::move(folder)) {}

    const std::filesystem::path& folder() const { return folder_; }
    std::filesystem::path index_file() const { return folder_ / "versions.jsonl"; }

    // Keeps `save` as a new version of `game`, in the folder of the oldest version of the
    // same cartridge when there is one (so what was known of the game when its first save
    // came in keeps naming it), else in a folder named after `game`: its file when the folder has
    // no save with these bytes yet (written atomically), then its index line. None when either
    // could not be written, and `cause` says why. `unsettled_bytes` > 0 marks it unstable.
    std::optional<SaveVersion> store(const SaveGame& game, const SaveBytes& save,
                                     std::string_view source, const std::string& note,
                                     std::uint32_t unsettled_bytes, FileError& cause) const;
    // The same, where the cause does not matter.
    std::optional<SaveVersion> store(const SaveGame& game, const SaveBytes& save,
                                     std::string_view source, const std::string& note = {},
                                     std::uint32_t unsettled_bytes = 0) const;

    // Every version, newest first.
    SaveVersions versions() const;
    // The version with this id, or whose id starts with it when exactly one does.
    std::optional<SaveVersion> find(const std::string& id) const;

    // The file that holds a version's bytes.
    std::filesystem::path file_of(const SaveVersion& version) const;
    // A version's bytes; none when its file is missing, unreadable or not the bytes named.
    std::optional<SaveBytes> bytes_of(const SaveVersion& version) const;

    // Brings the versions of one cartridge that earlier stores split over several folders
    // into the folder of its oldest version: each file is copied there, the index is
    // rewritten in one go, and only then are the files and folders no line names any more
    // removed. Every version is kept.
    SaveMerging merge_split_games() const;

    // Keeps the `keep` newest versions of each game and removes the older ones' index lines
    // and the files no kept version uses. Damaged lines are kept as they are.
    SavePruning prune(std::size_t keep) const;

  private:
    std::filesystem::path folder_;
};

// The shape of a version's save, for making and reading its emulator files.
SaveShape save_shape_of(const SaveVersion& version);

// The SHA-1 of a save's bytes, in lower-case hexadecimal.
std::string save_sha1(const SaveBytes& save);

}  // namespace kestrel
