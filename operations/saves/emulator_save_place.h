#pragma once
// Where an emulator keeps a game's save, and in which layout: one small file per emulator
// (emulator_mednafen.cpp, emulator_retroarch.cpp, emulator_blastem.cpp, emulator_ares.cpp),
// each with the documentation or source its rules come from, behind this one interface.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/console.h"
#include "operations/saves/save_layout.h"

namespace kestrel {

// What an emulator's save place needs to know of the game.
struct EmulatorGame {
    Console console = Console::MD;
    std::filesystem::path rom;  // the ROM file the emulator is given
};

class EmulatorSavePlace {
  public:
    virtual ~EmulatorSavePlace() = default;
    // "mednafen": the word kestrel-cli takes, and the import source's name.
    virtual const char* name() const = 0;
    // The file the emulator loads the game's save from, by its default rules and its
    // settings where it keeps them; none when they cannot be told (no home folder).
    virtual std::optional<std::filesystem::path> save_file(const EmulatorGame& game) const = 0;
    // The layout of the emulator's save files for `console`.
    virtual SaveLayout layout(Console console) const = 0;
    // Whether the emulator looks installed: its own folder is there, or its program is
    // (program_found).
    virtual bool installed() const = 0;
};

// Every emulator Kestrel knows, in a fixed order.
const std::vector<const EmulatorSavePlace*>& emulator_save_places();
// The emulator of that name; null for none.
const EmulatorSavePlace* emulator_save_place(std::string_view name);

// The emulators, one object each (defined in their own files).
const EmulatorSavePlace& mednafen_save_place();
const EmulatorSavePlace& retroarch_save_place();
const EmulatorSavePlace& blastem_save_place();
const EmulatorSavePlace& ares_save_place();

// Helpers the emulators' files share. An environment variable's value as a path when it is
// set, not empty and absolute; the user's home folder ($HOME, %USERPROFILE% on Windows).
std::optional<std::filesystem::path> environment_path(const char* name);
std::optional<std::filesystem::path> home_folder();
// Whether `path` exists (any error counts as no).
bool path_exists(const std::filesystem::path& path);
// Whether the program `name` ("mednafen") is in a folder of PATH, or (not on Windows) in
// /usr/games or /usr/local/games, where Debian installs games whether or not the user's
// PATH names them (root's does not). On Windows the name is looked for with ".exe".
bool program_found(const char* name);

}  // namespace kestrel
