#pragma once
// kestrel-cli's command line: the commands, their options and what they mean.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "device/console.h"
#include "operations/dump/dump.h"
#include "operations/library/image_files.h"
#include "operations/saves/save_layout.h"

namespace kestrel::cli {

enum class Command {
    Devices,
    Info,
    Dump,
    Dats,
    SramRead,
    SramWrite,
    Verify,
    History,
    Saves,
    SavesPrune,
    SavesExport,
    SavesImport,
    Compare,
    Collection,
    Shelf,
    Play
};

// What the command line asked for.
struct CommandLine {
    Command command = Command::Devices;
    Console console = Console::MD;
    std::optional<char> drive;           // --drive; none: search D to Z
    std::optional<std::uint32_t> size;   // --size; none: "auto", the size identify finds
    std::string output_path;             // -o: a file, or a folder to name the image in;
                                         // shelf --to: the library folder
    std::vector<std::string> dat_files;  // --dat, beside the data folder's DATs
    SecondRead second_read = SecondRead::WhenUnverified;
    bool force = false;  // --force: a named image may replace a file of that name
    bool json = false;
    SaveLayout layout = kDefaultSaveLayout;  // sram read --layout (MD)
    std::optional<std::uint32_t> ram_size;   // --ram-size: MD save bytes when the header says none
    std::string save_file;                   // sram write: the save file to write
    std::string save_version;                // sram write --version: or this vault version
    bool yes = false;                        // sram write --yes: no question asked
    bool force_other_game = false;           // sram write --force-other-game
    // verify: the image files named, each with its console (--console, else its extension;
    // an archive's entries each their own), the folders named, and the console --console
    // names (none: each file's extension); compare: the two files, both with the first
    // one's console.
    std::vector<std::string> image_files;
    std::vector<Console> image_consoles;
    std::vector<std::string> image_folders;
    std::optional<Console> image_console;
    bool cached = false;     // verify --cached: an unchanged file's hashes from the hash cache
    std::size_t last = 0;    // history --last N: the newest N dumps alone; 0: every one
    std::string game;        // saves --game: the versions of games whose name holds this text
    std::size_t keep = 0;    // saves prune --keep N: the newest N versions of each game
    std::string version_id;  // saves export: the version
    std::string target;      // saves export --to, saves import --from: an emulator or a file
    std::string rom;         // saves export/import --rom: the ROM file the emulator loads
    // collection: the library folders (--library), the output (--csv), --missing and the
    // fixdat's file or folder (--fixdat; empty: none).
    std::vector<std::string> library_folders;
    bool csv = false;
    bool missing_only = false;
    std::string fixdat_path;
    // collection --retail, --filter REGEX, --1g1r with --prefer's regions.
    bool retail = false;
    std::string filter;
    bool one_per_title = false;
    std::vector<std::string> prefer = {"USA", "EUR", "JPN"};
    // play: --emulator (in `target`), --emulator-args split into words, --write-back; --rom
    // in `rom`, --yes in `yes`; --console, when given, in `image_console`.
    std::vector<std::string> emulator_args;
    bool write_back = false;
    bool zip = false;     // shelf --zip: each image in a TorrentZip archive
    bool rehash = false;  // collection --rehash: every file hashed, the hash cache refreshed
};

// Parses `arguments` (after the program name) into `line`. Returns the exit status when
// the command line ends the run itself: --help and --version (0, their text on `out`), or
// bad usage (2, the reason and the usage text on `err`; with --json also an "error" object
// on `out`). None when the command should run.
std::optional<int> parse_command_line(const std::vector<std::string>& arguments, CommandLine& line,
                                      std::ostream& out, std::ostream& err);

}  // namespace kestrel::cli
