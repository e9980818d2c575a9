#pragma once
// RetroArch's own folder and settings file, which its save place and its core search both
// read (emulator_retroarch.cpp, retroarch_cores.cpp).

#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "operations/saves/emulator_save_place.h"

namespace kestrel {

// The folder of retroarch.cfg: $XDG_CONFIG_HOME/retroarch, else ~/.config/retroarch (the
// Flatpak's config folder for a game in its sandbox); %APPDATA%\RetroArch on Windows.
std::optional<std::filesystem::path> retroarch_config_folder(const EmulatorGame& game);

// retroarch.cfg's `key = "value"` lines; later lines win, as RetroArch reads them. A missing
// file has none.
std::map<std::string, std::string> read_retroarch_config(const std::filesystem::path& file);

}  // namespace kestrel
