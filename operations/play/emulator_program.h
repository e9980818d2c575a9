#pragma once
// The emulator program that plays a game: found on PATH, as a Flatpak, or on Windows in its
// usual install folder, and the command line it is started with. The command line is a list
// of words handed to the program as they are, never to a shell.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "device/console.h"
#include "operations/saves/emulator_save_place.h"

namespace kestrel {

struct EmulatorProgram {
    const EmulatorSavePlace* emulator = nullptr;
    // The words that start it: its program file, or "flatpak run --file-forwarding <id>".
    std::vector<std::string> command;
    std::optional<std::filesystem::path> sandbox;  // a Flatpak's own folder (~/.var/app/<id>)
    std::filesystem::path core;                    // RetroArch: the console's core
    std::filesystem::path program;                 // its program file; empty for a Flatpak
};

enum class EmulatorSearch {
    Found,
    NotInstalled,  // no program, no Flatpak, no usual folder holds it
    NoCore,        // RetroArch is there, with no core for the console
};

struct EmulatorFinding {
    EmulatorSearch search = EmulatorSearch::NotInstalled;
    std::optional<EmulatorProgram> program;           // Found
    std::vector<std::filesystem::path> core_folders;  // NoCore: the folders looked in
};

// Looks for `emulator`'s program for a game of `console`.
EmulatorFinding find_emulator(const EmulatorSavePlace& emulator, Console console);

// The emulators whose program is here, in the fixed order of emulator_save_places(): the
// first is the one a play uses when none is named.
std::vector<const EmulatorSavePlace*> installed_emulators();

// A command line's words: blanks part them; '…' and "…" hold blanks; a backslash outside
// '…' takes the next character as it is. None when a quote is left open.
std::optional<std::vector<std::string>> split_arguments(std::string_view text);

// The words that start `program` on `rom`: its command, then `arguments` (the emulator's
// own when empty) with each "{rom}" the ROM file's path and each "{core}" the core's, whole
// words or inside one; the ROM comes last when no word names "{rom}". A Flatpak is handed
// the ROM between "@@" and "@@", so that its sandbox may open it.
std::vector<std::string> emulator_command(const EmulatorProgram& program,
                                          const std::vector<std::string>& arguments,
                                          const std::filesystem::path& rom);

}  // namespace kestrel
