#pragma once
// The bytes of a ROM file that the user names (`--rom`): a plain file, or the one image an
// archive holds. An emulator given the archive loads that image.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <vector>

#include "device/console.h"

namespace kestrel {

struct RomFileBytes {
    std::vector<std::uint8_t> bytes;
    std::optional<Console> console;  // the one the file's (or the entry's) extension names
};

// None when the file cannot be read whole, is empty, or is an archive that holds no image
// or more than one.
std::optional<RomFileBytes> read_rom_file(const std::filesystem::path& rom);

}  // namespace kestrel
