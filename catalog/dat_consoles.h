#pragma once
// Which consoles a DAT's dumps are looked up for.
//
// The header's name and description decide: "Mega Drive", "Mega-Drive", "MegaDrive" or
// "Genesis" name the MD, "Master System" or "Mark III" the SMS (case ignored). A header
// naming neither is looked at for "Game Gear": such a DAT serves no console, since a Game
// Gear image is never a dump of the cartridges read here. Otherwise the file name decides
// by the same words. A DAT that names no console anywhere serves both: a user's own DAT
// need not say, and a match needs the size and the CRC-32 of the whole image, so it
// cannot mistake one console's dump for another's.

#include <string_view>

#include "device/console.h"

namespace kestrel {

enum class DatConsoles { MD, SMS, Both, None };

DatConsoles dat_consoles(std::string_view header_name, std::string_view description,
                         std::string_view file_name);

bool serves(DatConsoles consoles, Console console);

}  // namespace kestrel
