#pragma once
// Which game a save belongs to: the cartridge's header, and the latest dump of a cartridge
// with that header in the dump history for the DAT's name and the ROM's hashes.

#include <cstddef>
#include <cstdint>
#include <filesystem>

#include "operations/dump/dump_history.h"
#include "operations/saves/save_vault.h"

namespace kestrel {

// Bytes from address 0 that hold every header: the MD header at 0x100..0x1FF and the SMS
// header at 0x7FF0 at the latest.
inline constexpr std::uint32_t kSaveGameHeaderBytes = 0x8000;

// The game of a cartridge whose first bytes are `image`: the header's title, serial and
// checksum, and from `history` the newest saved dump of the same console, title and serial
// (its DAT game name, SHA-1, MD5 and image file). Without a DAT name, the name is the title
// and the serial.
SaveGame save_game_of(Console console, const std::uint8_t* image, std::size_t size,
                      const DumpHistory& history);

// Reads the header over the device (the caller holds it; SMS: pages bank 1 at 0x4000 for
// it, and 0xFFFF's start bank 2 after) and gives save_game_of with the history in `history_file`,
// its save on `lanes`. A failed read gives a game known by its console alone.
SaveGame read_save_game(Console console, const std::filesystem::path& history_file,
                        SaveLanes lanes);

}  // namespace kestrel
