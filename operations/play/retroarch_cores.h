#pragma once
// RetroArch plays a game through a core: the one for the Mega Drive or the Master System is
// looked for where RetroArch keeps its cores, and told by its name or its info file.

#include <filesystem>
#include <optional>
#include <vector>

#include "device/console.h"
#include "operations/saves/emulator_save_place.h"

namespace kestrel {

struct RetroArchCores {
    std::optional<std::filesystem::path> core;   // the core chosen; none when no core fits
    std::vector<std::filesystem::path> folders;  // the folders looked in, for the message
};

// The core for `console`: retroarch.cfg's libretro_directory, "cores" in its config folder,
// the folder of `program` and its "cores" (Windows), and the system's libretro folders. Genesis
// Plus GX first (Kestrel's RetroArch saves follow its layout), then the other cores whose
// info file (libretro_info_path, "info" beside "cores", /usr/share/libretro/info) lists the
// console's ROM extension ("md" or "sms") in supported_extensions.
RetroArchCores find_retroarch_core(Console console, const EmulatorGame& place,
                                   const std::filesystem::path& program);

}  // namespace kestrel
