#pragma once
// The name of the backup that Write SRAM keeps of the save it is about to replace.

#include <ctime>
#include <string>

#include "device/console.h"

namespace kestrel {

// "<file>.backup-YYYYMMDD-HHMMSS.srm" (".sav" for SMS) beside the chosen file, in local time
// `now`; when that name is taken, "-2", "-3" and so on before the extension, so that no
// earlier backup is ever replaced.
std::string backup_path_for(const std::string& file, Console console, std::time_t now);

}  // namespace kestrel
