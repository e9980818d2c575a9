#pragma once
// Which consoles a DAT's dumps are looked up for.
//
// The header's name and description decide, else the file's name. A text names the MD
// with "Mega Drive" (also "Mega-Drive", "MegaDrive", "メガドライブ") or "Genesis", the SMS
// with "Master System", "Mark III" ("マスターシステム", "マークIII"), matched as whole
// words without case. It names another system with words such as "NES", "Game Gear",
// "32X", "SG-1000", "Pico", "Mega-CD", "PlayStation" or "MAME": a DAT that names another
// system serves neither console, even when it names ours too, since its dumps are not
// images of the cartridges read here. Only a DAT that names no system at all, in its
// header or its file name, serves both: a user's own DAT need not say.

#include <string_view>

#include "device/console.h"

namespace kestrel {

enum class DatConsoles { MD, SMS, Both, None };

DatConsoles dat_consoles(std::string_view header_name, std::string_view description,
                         std::string_view file_name);

bool serves(DatConsoles consoles, Console console);

}  // namespace kestrel
